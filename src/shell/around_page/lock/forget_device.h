#pragma once

// "Forget this device": for a person who used the service on a computer others use. It asks
// first, always (the destructive button is not the default, and the dialog says that
// downloads stay), then signs the user out and leaves nothing of the service behind: every
// kind of website data the engine keeps, and the program's own files and cache. Reached from
// the primary menu and as the application's `forget` action on the session bus.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/platform/own_files.h"

namespace korvalun::shell {

class ForgetDevice {
  public:
    // stop: once the user agreed, before anything is removed: end everything that could write
    // again (the page, remembered answers, zoom and window state). done: once everything is
    // gone, or as much as could be (then a problem, which this has already shown the user).
    ForgetDevice(GtkWindow* window, WebKitWebsiteDataManager* data, OwnFiles files,
                 std::function<void()> stop,
                 std::function<void(std::optional<std::string> problem)> done);
    ~ForgetDevice();
    ForgetDevice(const ForgetDevice&) = delete;
    ForgetDevice& operator=(const ForgetDevice&) = delete;

    // The question (the window's forget action); one at a time.
    void ask();
    void answered(int response);
    // True from the user's yes until everything is gone: the page's process ends on purpose
    // meanwhile, and nothing is to load again until then.
    [[nodiscard]] bool forgetting() const { return m_forgetting; }

  private:
    // The user confirmed: everything goes.
    void carry_out();
    void engine_cleared(std::optional<std::string> problem);
    void finished(std::optional<std::string> problem);

    GtkWindow* m_window;
    WebKitWebsiteDataManager* m_data;  // may be null: nothing kept by the engine
    OwnFiles m_files;
    std::function<void()> m_stop;
    std::function<void(std::optional<std::string>)> m_done;
    GtkWidget* m_dialog = nullptr;
    bool m_forgetting = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
