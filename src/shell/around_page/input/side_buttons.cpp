/*
 * Turns presses of mouse buttons 8 and 9 on the webview into history steps and ends the signal
 * there.
 */
#include "shell/around_page/input/side_buttons.h"

#include "shell/around_page/common/history.h"
#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

// The mouse's side buttons (8 back, 9 forward, as X numbers them).
gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer /*data*/) noexcept {
    // Two quick presses also bring a GDK_2BUTTON_PRESS; skipping it gives two steps, not three.
    if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) {
        return FALSE;
    }
    guarded("going back or forward", [&] {
        if (event->button == 8) {
            go_back(WEBKIT_WEB_VIEW(widget));
        } else {
            go_forward(WEBKIT_WEB_VIEW(widget));
        }
    });
    return TRUE;
}

}  // namespace

SideButtons::SideButtons(WebKitWebView* view) : m_view(view) {
    // The handler ignores this pointer, but the destructor finds the connection by it.
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
}

SideButtons::~SideButtons() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

}  // namespace korvalun::shell
