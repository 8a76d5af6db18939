#pragma once

// Full screen is the user's: a page may take the screen only while it handles a real press,
// once for that press, and the window then says which host covers the screen and how to
// leave. F11 toggles full screen for the user. The lock leaves full screen: the window's
// header bar, which says it is locked, is then on the screen.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/user_input.h"
#include "url/url.h"

namespace korvalun::shell {

class FullScreen final : public WindowHooks {
  public:
    // overlay holds the webview; the notice goes over its top. input is the window's record
    // of the user's presses; home names the host when the page's address has none.
    FullScreen(GtkWindow* window, WebKitWebView* view, GtkOverlay* overlay, UserInput& input,
               url::Url home);
    ~FullScreen() override;
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

    // The page asks for full screen; true refuses it (the engine then tells the page so).
    [[nodiscard]] bool on_enter_request();
    // The page's full screen has ended, by Escape, by F11 or by the page itself.
    void on_left();
    // F11: leaves the page's full screen if it has one, otherwise toggles the window's.
    void toggle();
    // A key reached the window; true when it was the Escape that left the page's full
    // screen. Taken before the quick hide sees it (made before it), so that leaving full
    // screen is all it did and no double Escape begins with it.
    [[nodiscard]] bool key_pressed(const GdkEventKey& event);
    void hide_notice();

    void on_lock_changed(bool locked) override;

  private:
    void leave();
    void build_notice();
    void leave_page();
    void show_notice(const char* text);
    static gboolean on_notice_timer(gpointer self) noexcept;

    GtkWindow* m_window;
    WebKitWebView* m_view;
    GtkOverlay* m_overlay;
    UserInput& m_input;
    url::Url m_home;
    // Made at the first full screen: most sessions never see it.
    GtkWidget* m_notice = nullptr;
    GtkLabel* m_notice_text = nullptr;
    guint m_notice_source = 0;
    bool m_page_full = false;  // the page's own full screen, as the engine reported it
};

}  // namespace korvalun::shell
