#pragma once

// A server's request to sign in (HTTP authentication) is answered in a dialog of the
// program's own, and only for the hosted origin: a challenge from anywhere else (another
// origin's image or frame, a proxy) is refused without a word. What the user types is handed
// to the engine for this session and nowhere else: never to the desktop's keyring, never to
// disk. While the window is locked the request waits, unseen, and is asked at the unlock.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "shell/core/lock_state.h"
#include "shell/platform/gobject_ptr.h"
#include "url/url.h"

namespace korvalun::shell {

class HttpAuth final : public LockState::Waiter {
  public:
    // lock: the window's, which outlives this.
    HttpAuth(GtkWindow* window, WebKitWebView* view, const url::Url& hosted, LockState& lock);
    ~HttpAuth();
    HttpAuth(const HttpAuth&) = delete;
    HttpAuth& operator=(const HttpAuth&) = delete;

    // Always handles the request (the engine's own dialog never shows).
    void handle(WebKitAuthenticationRequest* request);
    void respond(int response);
    // The engine gave the request up (the page went away, say).
    void drop(WebKitAuthenticationRequest* request);
    // A request that came while the window was locked is asked now.
    void on_unlocked() override;

  private:
    [[nodiscard]] bool may_ask(WebKitAuthenticationRequest* request) const;
    void open_dialog(WebKitAuthenticationRequest* request);
    void close_dialog();

    GtkWindow* m_window;
    WebKitWebView* m_view;
    url::Url m_hosted;
    LockState& m_lock;
    GtkWidget* m_dialog = nullptr;
    GtkEntry* m_name = nullptr;
    GtkEntry* m_password = nullptr;
    // The challenge the dialog shows first and those that came while it was open, answered
    // together: they are all the hosted origin's.
    std::vector<GObjectPtr<WebKitAuthenticationRequest>> m_waiting;
};

}  // namespace korvalun::shell
