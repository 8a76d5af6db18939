#pragma once

// Internal to the shell: its own record of the user's input on a webview.
#include <webkit2/webkit2.h>

#include "shell/shell.h"

namespace korvalun::shell {

// What the user really did on one webview, as the toolkit delivered it: a script can click,
// focus and dispatch events inside its page, but it cannot make the display server deliver
// a press to this widget. Everything that reaches the desktop or takes the screen is checked
// against this record, never against what the page claims.
class UserInput {
  public:
    // How long a press counts as the reason for what follows it.
    static constexpr gint64 press_window_us = gint64{2} * G_USEC_PER_SEC;
    // How long a load that the user started may take to redirect elsewhere.
    static constexpr gint64 redirect_window_us = gint64{15} * G_USEC_PER_SEC;

    void pressed(gint64 now_us);
    // True while the page may be handling a real press that came within `within_us`.
    [[nodiscard]] bool handling_press(gint64 now_us, gint64 within_us) const;
    // Who started this navigation. A navigation counted as the user's uses up the press (or
    // the redirect allowance) that it was counted against.
    [[nodiscard]] Initiator classify(WebKitNavigationAction* action, gint64 now_us);
    // The navigation went ahead: if the user started it, a redirect of it is the user's too.
    void load_went_ahead(Initiator initiator, gint64 now_us);
    void document_committed();
    // True once for each fresh press: the print dialog opens at most once for it.
    [[nodiscard]] bool take_press_for_print(gint64 now_us);

  private:
    gint64 m_press_us = 0;
    bool m_press_unused = false;
    bool m_print_unused = false;
    gint64 m_user_load_until_us = 0;
};

// Starts recording the presses and loads of the webview, and lets the page open the print
// dialog only at a press; the record lives with the webview.
void watch_user_input(WebKitWebView* view);
// The webview's record, or nullptr when it is not watched.
[[nodiscard]] UserInput* user_input(WebKitWebView* view);
// Who started the navigation of the action; `page` when the webview is not watched.
[[nodiscard]] Initiator initiator_of(WebKitWebView* view, WebKitNavigationAction* action);

}  // namespace korvalun::shell
