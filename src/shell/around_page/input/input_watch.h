#pragma once

// Records the user's presses on the webview, as the display server delivered them.
#include <webkit2/webkit2.h>

#include "shell/around_page/common/page_observer.h"
#include "shell/core/user_input.h"

namespace korvalun::shell {

class InputWatch final : public PageObserver {
  public:
    // Starts recording the presses on the view, and lets the page open the print dialog only
    // at a press, and its file and colour choosers only while the window is not locked.
    explicit InputWatch(WebKitWebView* view);
    ~InputWatch() override;

    [[nodiscard]] UserInput& record() { return m_record; }
    [[nodiscard]] const UserInput& record() const { return m_record; }
    // Who started the navigation of the action (and uses up the press it counted against).
    [[nodiscard]] Initiator initiator_of(WebKitNavigationAction* action);
    // The navigation of the action went ahead, counted as the initiator's.
    void went_ahead(WebKitNavigationAction* action, Initiator initiator);

    void on_load_started() override;
    void on_committed() override;
    bool on_failed(const char* uri, const GError* error) override;
    bool on_tls_failed(const char* uri) override;
    void on_web_process_ended(WebKitWebProcessTerminationReason reason) override;

  private:
    WebKitWebView* m_view;
    UserInput m_record;
};

}  // namespace korvalun::shell
