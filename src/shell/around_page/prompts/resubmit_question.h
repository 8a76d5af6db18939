#pragma once

// Loading a page that a form made again (a reload, a step back or forward to it, the reload
// after the page's process ended) sends that form again: the same dose or result recorded
// twice. The engine would do it without a word; here the user is asked first, as browsers
// ask, and nothing is sent unless they say so. A question that comes while the window is
// locked (the reload after the page's process ended, say) waits, unseen, for the unlock.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_state.h"
#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

class ResubmitQuestion final : public WindowHooks, public LockState::Waiter {
  public:
    // lock: the window's, which outlives this.
    ResubmitQuestion(GtkWindow* window, LockState& lock);
    ~ResubmitQuestion() override;
    ResubmitQuestion(const ResubmitQuestion&) = delete;
    ResubmitQuestion& operator=(const ResubmitQuestion&) = delete;

    // Holds the engine's decision on a navigation that would send a form again and asks;
    // the answer decides it. While a question is open, a further one is refused at once.
    bool on_navigation_allowed(const NavigationStep& step) override;

    // The user's answer: true sends the form again.
    void answer(bool send);
    // The question held while the window was locked is asked now.
    void on_unlocked() override;

  private:
    void show();

    GtkWindow* m_window;
    LockState& m_lock;
    GtkWidget* m_dialog = nullptr;
    GObjectPtr<WebKitPolicyDecision> m_pending;
};

}  // namespace korvalun::shell
