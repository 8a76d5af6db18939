#pragma once

// Closing asks the page first, as browsers do: the close button, Ctrl+W and Ctrl+Q give the
// page's beforeunload handler its chance to ask the user. A page cannot keep the window open
// against the user: a second close soon after the first ends it whatever the page does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvalun::shell {

// How long a first close request counts: a second one within it closes at once.
inline constexpr gint64 close_insist_window_us = gint64{5} * G_USEC_PER_SEC;

class CloseGuard {
  public:
    CloseGuard(GtkApplication* app, GtkWindow* window, WebKitWebView* view);
    ~CloseGuard();
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

    // The user asked to close the window (any of the three ways).
    void request_close();
    // The page agreed (or had nothing to say): the window goes, and with it the process.
    void close_now();

  private:
    GtkApplication* m_app;
    GtkWindow* m_window;
    WebKitWebView* m_view;
    gint64 m_asked_us = 0;
};

}  // namespace korvalun::shell
