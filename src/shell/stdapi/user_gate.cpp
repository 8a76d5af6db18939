/*
 * Decides whether a page may act outside its own window and gives the refusal text when it may
 * not. The focus gate and the press gate test the input lock before anything else, so a locked
 * window is refused whatever its focus or last press. The position gate looks at the webview's
 * allocation alone.
 */
#include "shell/stdapi/user_gate.h"

#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

// A locked window has no user in front of it, whatever has the focus or was pressed.
bool locked(const Env& env) {
    return env.page != nullptr && env.page->input != nullptr && env.page->input->locked();
}

constexpr const char* locked_refusal = "refused: the window is locked";

}  // namespace

Result<void> require_focus(Env& env) {
    if (locked(env)) {
        return error(locked_refusal);
    }
    if (env.window == nullptr || (gtk_window_is_active(env.window) == FALSE &&
                                  gtk_window_has_toplevel_focus(env.window) == FALSE)) {
        return error("refused: the window does not have the focus");
    }
    return {};
}

Result<void> require_user_press(Env& env) {
    if (locked(env)) {
        return error(locked_refusal);
    }
    const UserInput* input = env.page->input;
    // The press is checked here but not used up, so several calls can pass on one press.
    if (input == nullptr ||
        !input->handling_press(g_get_monotonic_time(), UserInput::handling_window_us)) {
        return error("refused: the page is not handling the user's click or key press");
    }
    return {};
}

Result<void> require_inside(Env& env, int x, int y) {
    if (env.webview == nullptr) {
        return error("no webview");
    }
    GtkAllocation alloc;
    gtk_widget_get_allocation(GTK_WIDGET(env.webview), &alloc);
    // The far edges are outside: in a webview 800 wide, x may be 0 to 799.
    if (x < 0 || y < 0 || x >= alloc.width || y >= alloc.height) {
        return error("refused: the position lies outside the window");
    }
    return {};
}

}  // namespace korvalun::shell::stdapi
