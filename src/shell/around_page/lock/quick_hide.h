#pragma once

// Hiding the window at once: for a person who must not be seen using the program when
// someone comes near. Escape pressed twice, Ctrl+Shift+H, and the application's `hide` action
// on the session bus (which the desktop's own keyboard settings can bind to a global key,
// also on Wayland, where programs cannot grab one) all take the window off the screen,
// the task switcher and any screenshot. Hiding locks the window first: whatever brings it
// back (starting the program again, a click on one of its notifications) brings it back
// behind the cover, so that a person who comes near after the hide cannot bring the page
// back with it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "shell/core/double_press.h"

namespace korvalun::shell {

class QuickHide {
  public:
    // Watches the window's keys for the double Escape; Ctrl+Shift+H and the `hide` action are
    // the window's actions. lock locks the window (done before it leaves the screen).
    QuickHide(GtkWindow* window, WebKitWebView* view, std::function<void()> lock);
    ~QuickHide();
    QuickHide(const QuickHide&) = delete;
    QuickHide& operator=(const QuickHide&) = delete;

    void hide();
    // A key reached the window; true when it was the second Escape and hid it.
    [[nodiscard]] bool key_pressed(const GdkEventKey& event);
    void key_released();

  private:
    GtkWindow* m_window;
    WebKitWebView* m_view;
    std::function<void()> m_lock;
    DoublePress m_escape;
    guint m_held_key = 0;     // the key last pressed and not yet released: its repeats are no press
    guint32 m_last_time = 0;  // the last press seen, to know it again when it comes back
    guint m_last_key = 0;
};

}  // namespace korvalun::shell
