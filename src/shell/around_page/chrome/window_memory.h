#pragma once

// The window's size and its maximised and full-screen states, kept when it closes and given
// back at the next start (see core/window_state.h for what is kept and why not more).
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/window_state.h"

namespace korvalun::shell {

// In the application's data folder, beside the other state it keeps.
inline constexpr std::string_view window_state_file_name = "window-state.json";

class WindowMemory final : public WindowHooks {
  public:
    // Reads what file keeps (none: nothing is kept or saved) and follows the window from
    // then on.
    WindowMemory(GtkWindow* window, std::optional<std::string> file);
    ~WindowMemory() override;
    WindowMemory(const WindowMemory&) = delete;
    WindowMemory& operator=(const WindowMemory&) = delete;

    // What the last window left, if anything usable.
    [[nodiscard]] const std::optional<WindowState>& kept() const { return m_kept; }
    // The window opens at size; then maximised or full screen as kept.
    void restore(Size size);
    // The window closes: what it is now is kept for the next start.
    void save() const;
    // Nothing is kept any more, not even at close: the next start opens as a first one.
    void on_forgetting() override;

    // Signal entry points.
    void on_configure();
    void on_state(GdkWindowState changed, GdkWindowState now);

  private:
    GtkWindow* m_window;
    std::optional<std::string> m_file;
    std::optional<WindowState> m_kept;
    WindowState m_now;
    // The size before the last change: a window manager may tell the new size of a maximised
    // window before it tells that the window is maximised.
    Size m_before;
};

}  // namespace korvalun::shell
