#pragma once

// Page zoom as browsers step it, and the level kept for each origin between starts.
//
// The file is JSON: {"version":1,"origins":{"https://host":1.1}}. A level that is not a
// number, or a file that does not parse, counts as no level: the page shows at 100 %.
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace korvalun::shell {

// The levels in per cent that zooming in and out goes through, as the common browsers have
// them; the first and the last are the limits.
inline constexpr std::array<int, 14> zoom_steps = {30,  50,  67,  80,  90,  100, 110,
                                                   120, 133, 150, 170, 200, 240, 300};

// Levels are factors (1.0 is 100 %). A level between steps goes to the next step on the way.
[[nodiscard]] double zoom_in(double level);
[[nodiscard]] double zoom_out(double level);
// Inside the limits; anything that is not a finite number is 100 %.
[[nodiscard]] double clamp_zoom(double level);
// The level as the menu shows it: whole per cent.
[[nodiscard]] int zoom_percent(double level);

class ZoomStore {
  public:
    [[nodiscard]] static ZoomStore parse(std::string_view text);
    [[nodiscard]] std::string serialize() const;

    // 1.0 when nothing is kept for the origin.
    [[nodiscard]] double level(const std::string& origin) const;
    // 100 % is the default and is not kept.
    void remember(const std::string& origin, double level);

  private:
    std::map<std::string, double, std::less<>> m_levels;
};

}  // namespace korvalun::shell
