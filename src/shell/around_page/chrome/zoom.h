#pragma once

// Page zoom, as browsers do it: Ctrl+plus (or equal), Ctrl+minus, Ctrl+0, the keypad's plus,
// minus and 0, and Ctrl with the mouse wheel. The level is kept for the hosted origin and is
// back at the next start.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/zoom.h"

namespace korvalun::shell {

// In the application's data folder, beside the other state it keeps.
inline constexpr std::string_view zoom_file_name = "zoom.json";

class Zoom final : public WindowHooks {
  public:
    // Applies the level kept in file (none: nothing is kept) for origin, and takes Ctrl with
    // the wheel; the keys are the window's actions.
    Zoom(WebKitWebView* view, std::optional<std::string> file, std::string origin);
    ~Zoom() override;
    Zoom(const Zoom&) = delete;
    Zoom& operator=(const Zoom&) = delete;

    void zoom_in();
    void zoom_out();
    void reset();
    // Back to 100% with nothing remembered, and the file not written (it is being removed).
    void on_forgetting() override;
    // The level as a menu shows it, in whole per cent.
    [[nodiscard]] int percent() const;

    // Ctrl+wheel; true when the turn was the zoom's and not the page's.
    bool on_scroll(const GdkEventScroll& event);

  private:
    void apply(double level);

    WebKitWebView* m_view;
    std::optional<std::string> m_file;
    std::string m_origin;
    ZoomStore m_store;
    double m_level = 1.0;
    // A touchpad scrolls in fractions of a wheel's notch: one step per whole notch.
    double m_smooth = 0.0;
};

}  // namespace korvalun::shell
