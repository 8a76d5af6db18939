#pragma once

// Closing asks the page first, as browsers do: the close button, Ctrl+W and Ctrl+Q give the
// page's beforeunload handler its chance to ask the user. A page cannot keep the window open
// against the user: a second close soon after the first ends it whatever the page does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <utility>

namespace korvalun::shell {

// How long a first close request counts: a second one within it closes at once.
inline constexpr gint64 close_insist_window_us = gint64{5} * G_USEC_PER_SEC;

class CloseGuard {
  public:
    // Answers the window's close button and the page's own close; Ctrl+W and Ctrl+Q are the
    // window's close and quit actions, which come to request_close.
    CloseGuard(GtkWindow* window, WebKitWebView* view);
    ~CloseGuard();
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

    // The user answered the question of ask_while.
    void on_answer(int response);

  private:
    void close_page();

    GtkWindow* m_window;
    WebKitWebView* m_view;
    gint64 m_asked_us = 0;
    Question m_question;
    GtkWidget* m_dialog = nullptr;
};

}  // namespace korvalun::shell
