#pragma once

// The first time keys hide the window (Escape twice, Ctrl+Shift+H), a notification says how
// to get it back: a window that vanishes with no word looks like a crash, and the person may
// not know that starting the program again brings it back. Once, ever: a note in the data
// folder keeps it from telling again at every start, which would show the program's name on
// the screen each time the window is hidden in a hurry.
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvalun::shell {

inline constexpr std::string_view hidden_hint_file_name = "hidden-hint-shown";

class HiddenHint {
  public:
    // note is where the note that it was told is kept; none keeps it for this run only.
    HiddenHint(GtkApplication* app, GtkWindow* window, std::optional<std::string> note);
    ~HiddenHint();
    HiddenHint(const HiddenHint&) = delete;
    HiddenHint& operator=(const HiddenHint&) = delete;

    void on_hidden();

  private:
    GtkApplication* m_app;
    GtkWindow* m_window;
    std::optional<std::string> m_note;
    bool m_told = false;
};

}  // namespace korvalun::shell
