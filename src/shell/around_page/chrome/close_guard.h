#pragma once

// Closing asks the page first, as browsers do: the close button, Ctrl+W and Ctrl+Q give the
// page's beforeunload handler its chance to ask the user. A page cannot keep the window open
// against the user: a second close soon after the first ends it whatever the page does. Nor
// can it close the window by itself: its window.close() is refused, as browsers refuse it
// for a window the user opened, since closing the one window ends the program (and with it a
// download, or what the user typed). While the window is locked nothing closes it: the
// questions closing may ask would show over the cover, and a passer-by's close would throw
// away what the page holds.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <utility>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_state.h"

namespace korvalun::shell {

// How long a first close request counts: a second one within it closes at once.
inline constexpr gint64 close_insist_window_us = gint64{5} * G_USEC_PER_SEC;

class CloseGuard final : public WindowHooks {
  public:
    // Answers the window's close button and the page's own close; Ctrl+W and Ctrl+Q are the
    // window's close and quit actions, which come to request_close. lock is the window's
    // record of the lock.
    CloseGuard(GtkWindow* window, WebKitWebView* view, const LockState& lock);
    ~CloseGuard() override;
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

    // Something the window does for the user that closing would end (a download): while
    // busy() is true, closing asks first, and stop() ends it when the user chooses to close.
    struct Question {
        std::function<bool()> busy;
        std::function<void()> stop;
    };
    void ask_while(Question question) { m_question = std::move(question); }

    // The user asked to close the window (any of the three ways).
    void request_close();
    // The page agreed (or had nothing to say): the window goes, and with it the process.
    void close_now();
    // The engine says the page may close: the answer to the user's close, or the page's own
    // window.close(), which is refused.
    void page_closed();
    // A close asked of the old document is not one of the new.
    void on_committed() override { m_page_asked = false; }

    // The user answered the question of ask_while.
    void on_answer(int response);

  private:
    void close_page();

    GtkWindow* m_window;
    WebKitWebView* m_view;
    const LockState& m_lock;
    gint64 m_asked_us = 0;
    // The user's close was handed to the page, which has not said it may go yet: only then
    // does the engine's "close" end the window.
    bool m_page_asked = false;
    Question m_question;
    GtkWidget* m_dialog = nullptr;
};

}  // namespace korvalun::shell
