#pragma once

// "Forget this device": for a person who used the service on a computer others use. It asks
// first, always (the destructive button is not the default, and the dialog says what stays:
// the downloads and the device's preferences, its lock among them), then signs the user out
// and leaves nothing of the service behind: the session itself (its page, its history, the
// server's sign-in, its requests still under way), every kind of website data the engine
// keeps with the engine's salts, and the program's own files and cache. It says when it is
// done. Reached from the primary menu and as the application's `forget` action on the session
// bus; never while the window is locked.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_state.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/own_files.h"

namespace korvalun::shell {

class ForgetDevice final : public WindowHooks {
  public:
    // What the window does at each step.
    struct Steps {
        // Once the user agreed, before anything is removed: everything that could write again
        // ends (the page and its whole session, its requests still under way with it, and
        // what the components remember). True when the next session keeps nothing on disk:
        // then everything in the data folder goes but the files' `kept`.
        std::function<bool()> stop;
        // Once the files are gone: a fresh session in the same folders, whose data manager
        // then clears whatever the old one left there (null: the engine keeps nothing).
        std::function<WebKitWebsiteDataManager*()> start_session;
        // Once everything is gone, or as much as could be (then a problem, which this has
        // already shown the user).
        std::function<void(std::optional<std::string> problem)> done;
    };

    ForgetDevice(GtkWindow* window, const LockState& lock, OwnFiles files, Steps steps);
    ~ForgetDevice() override;
    ForgetDevice(const ForgetDevice&) = delete;
    ForgetDevice& operator=(const ForgetDevice&) = delete;

    // The question (the window's forget action); one at a time, never while locked.
    void ask();
    void answered(int response);
    // The same without the question (a public computer's session, at its time or at its
    // choice), a moment later: whatever asked for it may go with the page. Not while locked.
    void forget_now();
    // True from the user's yes until everything is gone: the page's process ends on purpose
    // meanwhile, and nothing is to load again until then.
    [[nodiscard]] bool forgetting() const { return m_forgetting; }
    // A question on the screen at the lock is answered no: nobody's answer behind the cover
    // may remove anything.
    void on_lock_changed(bool locked) override;
    // The notice that it is done was closed.
    void notice_closed();

  private:
    // The user confirmed: everything goes.
    void carry_out();
    void files_removed(std::optional<std::string> problem);
    void clear();
    void engine_cleared(std::optional<std::string> problem);
    void finished(std::optional<std::string> problem);
    void close_dialog(GtkWidget*& dialog);

    GtkWindow* m_window;
    const LockState& m_lock;
    OwnFiles m_files;
    Steps m_steps;
    GtkWidget* m_dialog = nullptr;
    GtkWidget* m_done_notice = nullptr;
    bool m_forgetting = false;
    // The fresh session's data, while it is cleared, and how many clearings are still to come.
    GObjectPtr<WebKitWebsiteDataManager> m_data;
    int m_clearings_left = 0;
    std::optional<std::string> m_problem;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
