/*
 * Answers a page's questions about webviews and opens or closes the inspector. The commands that
 * look at one webview get it from webview_arg, which turns a foreign label or a null webview into
 * an error before any toolkit call; the list goes over the shared page states instead. The table
 * at the end binds command names to these functions.
 */
#include <array>

#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"
#include "shell/stdapi/window_geometry.h"

namespace korvalun::shell::stdapi {

namespace {

Result<WebKitWebView*> webview_arg(Env& env, const nlohmann::json& args) {
    // The label is optional: without one the caller's own webview is meant, and any other label is
    // refused.
    auto label = TRY(optional_string_arg(args, "webview"));
    if (label && *label != env.webview_label) {
        return error("no webview labelled \"" + *label + "\"");
    }
    if (env.webview == nullptr)
        return error("no webview");
    return env.webview;
}

Answer list(Env& env, const nlohmann::json& /*args*/) {
    state_of(env);
    nlohmann::json out = nlohmann::json::array();
    for (const WebviewState* s : all_states(env)) {
        if (s->webview != nullptr) {
            out.push_back({{"label", s->webview_label}, {"window", s->window_label}});
        }
    }
    return out;
}

// Where the webview sits inside its window's content area (below a window menu, if any).
Answer position(Env& env, const nlohmann::json& args) {
    auto* view = TRY(webview_arg(env, args));
    GtkWidget* w = GTK_WIDGET(view);
    GtkWidget* top = gtk_widget_get_toplevel(w);
    int x = 0;
    int y = 0;
    // A webview without a parent is its own toplevel, so there is nothing to translate and the
    // answer stays 0, 0. The call fails while the widgets are not realised.
    if (top != w && !gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y)) {
        return error("the webview is not shown yet");
    }
    return point(x, y);
}

Answer size(Env& env, const nlohmann::json& args) {
    auto* view = TRY(webview_arg(env, args));
    GtkWidget* w = GTK_WIDGET(view);
    return extent(gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w));
}

// Answers whether the developer tools are open afterwards. Release builds never open them:
// a hosted page must not be able to inspect itself with the shell's privileges.
Answer toggle_devtools(Env& env, const nlohmann::json& args) {
    auto* view = TRY(webview_arg(env, args));
    if (!env.context.config.developer_tools)
        return error("the developer tools are available in debug builds only");
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // The inspector needs this setting before it can be shown. It is left on when the inspector is
    // closed again.
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    // The inspector has its own view only while it is open.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
        webkit_web_inspector_close(inspector);
        return false;
    }
    webkit_web_inspector_show(inspector);
    return true;
}

constexpr auto rows = std::to_array<CommandRow>({
    {"webview.list", CommandSet::webviews, true, sync<list>},
    {"webview.position", CommandSet::webviews, true, sync<position>},
    {"webview.size", CommandSet::webviews, true, sync<size>},
    {"webview.toggle_devtools", CommandSet::webviews, true, sync<toggle_devtools>},
    {"webview.create", CommandSet::webviews, false, nullptr},
    {"webview.close", CommandSet::webviews, false, nullptr},
    {"webview.set_position", CommandSet::webviews, false, nullptr},
    {"webview.set_size", CommandSet::webviews, false, nullptr},
    {"webview.show", CommandSet::webviews, false, nullptr},
    {"webview.hide", CommandSet::webviews, false, nullptr},
});

}  // namespace

// The span points into a constant table with static lifetime, so callers may keep it.
std::span<const CommandRow> webview_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
