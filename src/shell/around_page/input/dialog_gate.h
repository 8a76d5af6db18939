#pragma once

// Whether the page's own print dialog and its file and colour choosers may open: print only at
// the user's press, the choosers only while the window is not locked.
#include <webkit2/webkit2.h>

#include "shell/core/lock_state.h"
#include "shell/core/user_input.h"

namespace korvalun::shell {

class DialogGate {
  public:
    // record is the window's record of the user's presses; lock, the window's one record of
    // the lock. Both outlive this.
    DialogGate(WebKitWebView* view, UserInput& record, const LockState& lock);
    ~DialogGate();
    DialogGate(const DialogGate&) = delete;
    DialogGate& operator=(const DialogGate&) = delete;

    [[nodiscard]] UserInput& record() { return m_record; }
    [[nodiscard]] bool locked() const { return m_lock.locked(); }

  private:
    WebKitWebView* m_view;
    UserInput& m_record;
    const LockState& m_lock;
};

}  // namespace korvalun::shell
