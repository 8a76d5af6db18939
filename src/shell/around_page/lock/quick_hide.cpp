#include "shell/around_page/lock/quick_hide.h"

#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

// Before the page sees the key: the first Escape still reaches the page as always.
gboolean on_key_press(GtkWidget* /*window*/, GdkEventKey* event, gpointer self) noexcept {
    bool hidden = false;
    guarded("hiding the window",
            [&] { hidden = static_cast<QuickHide*>(self)->key_pressed(*event); });
    return hidden ? TRUE : FALSE;
}

gboolean on_key_release(GtkWidget* /*window*/, GdkEventKey* /*event*/, gpointer self) noexcept {
    static_cast<QuickHide*>(self)->key_released();
    return FALSE;
}

}  // namespace

QuickHide::QuickHide(GtkWindow* window, WebKitWebView* view, std::function<void()> lock)
    : m_window(window), m_view(view), m_lock(std::move(lock)) {
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window, "key-release-event", G_CALLBACK(on_key_release), this);
}

QuickHide::~QuickHide() {
    g_signal_handlers_disconnect_by_data(m_window, this);
}

bool QuickHide::key_pressed(const GdkEventKey& event) {
    if (event.is_modifier != 0) {
        return false;
    }
    // The webview hands a key the page did not take back to the window, which then sees the
    // same press a second time: that is no new press.
    if (event.time == m_last_time && event.keyval == m_last_key) {
        return false;
    }
    m_last_time = event.time;
    m_last_key = event.keyval;
    const bool repeat = event.keyval == m_held_key;
    m_held_key = event.keyval;
    // An Escape that stops a page still loading is that, not the first of a pair: pressed
    // again to reach the page, it must not hide the window.
    if (event.keyval != GDK_KEY_Escape || webkit_web_view_is_loading(m_view) != FALSE) {
        m_escape.interrupt();
        return false;
    }
    if (!m_escape.press(static_cast<std::int64_t>(event.time) * 1000, repeat)) {
        return false;
    }
    hide();
    return true;
}

void QuickHide::key_released() {
    // Released: the next press of the key is a new press, not a repeat.
    m_held_key = 0;
}

void QuickHide::hide() {
    // The cover first, and the lock's record on disk: the window is never back on the screen
    // without it.
    if (m_lock) {
        m_lock();
    }
    // Unmapped, the window leaves the screen, the task switcher and its preview at once; the
    // page keeps running behind it.
    gtk_widget_hide(GTK_WIDGET(m_window));
}

}  // namespace korvalun::shell
