#pragma once

// Whether the page's own print dialog and its file and colour choosers may open: print only at
// the user's press, the choosers only while the window is not locked. The page's file chooser
// is the window's own, so that the lock can take it away: one open when the lock comes is
// cancelled, wherever it is shown (the desktop's portal shows it in a process of its own,
// which the cover does not reach).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_state.h"
#include "shell/core/user_input.h"

namespace korvalun::shell {

class DialogGate final : public WindowHooks {
  public:
    // window is what the choosers belong to; record is the window's record of the user's
    // presses; lock, the window's one record of the lock. All outlive this.
    DialogGate(GtkWindow* window, WebKitWebView* view, UserInput& record, const LockState& lock);
    ~DialogGate() override;
    DialogGate(const DialogGate&) = delete;
    DialogGate& operator=(const DialogGate&) = delete;

    [[nodiscard]] UserInput& record() { return m_record; }
    [[nodiscard]] bool locked() const { return m_lock.locked(); }
    // Opens the window's chooser for the page's request.
    void choose_files(WebKitFileChooserRequest* request);
    // A chooser was answered (the user chose, or cancelled it) and goes.
    void chosen(GtkNativeDialog* dialog, int response);
    // At the lock every open chooser is cancelled: the page hears so, as if the user had.
    void on_lock_changed(bool locked) override;

  private:
    struct Chooser;
    GtkWindow* m_window;
    WebKitWebView* m_view;
    UserInput& m_record;
    const LockState& m_lock;
    std::vector<std::unique_ptr<Chooser>> m_choosers;
};

}  // namespace korvalun::shell
