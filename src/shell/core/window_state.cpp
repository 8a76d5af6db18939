/*
 * Reads and writes the kept window record as JSON and works out the size a window opens at.
 * Parsing is all or nothing: a single bad member discards the whole record, and the empty result
 * makes opening_size fall back to the configured size. Both directions rely on the same member
 * names and on version 1, so a change to one must be matched in the other.
 */
#include "shell/core/window_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "shell/core/fit.h"

namespace korvalun::shell {
namespace {

// Larger than any screen; a kept size beyond it was not written by this program.
constexpr int largest_side = 32768;

std::optional<int> side(const nlohmann::json& json, const char* name) {
    const auto found = json.find(name);
    if (found == json.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    // Read as long long so that the range is tested before narrowing to int.
    const auto value = found->get<long long>();
    if (value < 1 || value > largest_side) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// A missing state is false; one that is there must be true or false.
std::optional<bool> flag(const nlohmann::json& json, const char* name) {
    const auto found = json.find(name);
    if (found == json.end()) {
        return false;
    }
    if (!found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
    // The false turns off exceptions: malformed text yields a discarded value, tested next.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer() || *version != 1) {
        return std::nullopt;
    }
    const auto width = side(json, "width");
    const auto height = side(json, "height");
    const auto maximized = flag(json, "maximized");
    const auto fullscreen = flag(json, "fullscreen");
    // These test whether each optional holds a value, so a maximized of false passes.
    if (!width || !height || !maximized || !fullscreen) {
        return std::nullopt;
    }
    return WindowState{{*width, *height}, *maximized, *fullscreen};
}

std::string serialize_window_state(const WindowState& state) {
    return nlohmann::json{{"version", 1},
                          {"width", state.size.width},
                          {"height", state.size.height},
                          {"maximized", state.maximized},
                          {"fullscreen", state.fullscreen}}
               .dump(2) +
           "\n";
}

Size opening_size(const std::optional<WindowState>& kept, Size configured,
                  const std::optional<Size>& minimum, Size area) {
    Size wanted = kept ? kept->size : configured;
    // Each side is raised on its own: 300x900 with a minimum of 400x600 becomes 400x900.
    if (minimum) {
        // A window kept smaller than the page was made for opens at the minimum.
        wanted = {std::max(wanted.width, minimum->width), std::max(wanted.height, minimum->height)};
    }
    return fit_to_area(wanted, minimum, area);
}

}  // namespace korvalun::shell
