#pragma once

// Records the user's presses on the webview, as the display server delivered them.
#include <webkit2/webkit2.h>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_state.h"
#include "shell/core/user_input.h"

namespace korvalun::shell {

class InputWatch final : public WindowHooks {
  public:
    // Starts recording the presses on the view. lock is the window's one record of the lock,
    // which outlives this: while it is on, nothing counts as the user's act.
    InputWatch(WebKitWebView* view, const LockState& lock);
    ~InputWatch() override;

    [[nodiscard]] UserInput& record() { return m_record; }
    [[nodiscard]] const UserInput& record() const { return m_record; }
    // Who started the navigation of the action (and uses up the press it counted against).
    [[nodiscard]] Initiator initiator_of(WebKitNavigationAction* action);
    // The navigation went ahead, counted as its initiator's.
    bool on_navigation_allowed(const NavigationStep& step) override;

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
