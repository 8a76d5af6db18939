/*
 * Moves a zoom factor along a fixed table of steps and keeps one factor per origin, read from and
 * written to JSON text. Stepping, display and storing all pass the factor through clamp_zoom
 * first, so the arithmetic after it works on a finite value inside the limits. Parsing fills the
 * store through remember, so levels from a file obey the same rules as levels set at run time.
 */
#include "shell/core/zoom.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace korvalun::shell {
namespace {

// Half a per cent: a level read back from a file or the engine is never exactly a step.
constexpr double tolerance = 0.5;

double percent_of(double level) {
    return clamp_zoom(level) * 100.0;
}

}  // namespace

double clamp_zoom(double level) {
    // std::clamp would return a NaN unchanged, and an infinity would end at a limit instead of
    // 1.0.
    if (!std::isfinite(level)) {
        return 1.0;
    }
    return std::clamp(level, zoom_steps.front() / 100.0, zoom_steps.back() / 100.0);
}

double zoom_in(double level) {
    const double now = percent_of(level);
    for (const int step : zoom_steps) {
        // The tolerance keeps a near-step from being chosen again: 1.097 is 109.7, 110 is not
        // above 110.2, so the result is 1.2.
        if (step > now + tolerance) {
            return step / 100.0;
        }
    }
    return zoom_steps.back() / 100.0;
}

double zoom_out(double level) {
    const double now = percent_of(level);
    for (auto it = zoom_steps.rbegin(); it != zoom_steps.rend(); ++it) {
        if (*it < now - tolerance) {
            return *it / 100.0;
        }
    }
    return zoom_steps.front() / 100.0;
}

int zoom_percent(double level) {
    return static_cast<int>(std::lround(percent_of(level)));
}

ZoomStore ZoomStore::parse(std::string_view text) {
    ZoomStore store;
    // With exceptions switched off, bad text yields a discarded value, tested below.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return store;
    }
    const auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer() || *version != 1) {
        return store;
    }
    const auto origins = json.find("origins");
    if (origins == json.end() || !origins->is_object()) {
        return store;
    }
    for (const auto& [origin, level] : origins->items()) {
        if (level.is_number()) {
            store.remember(origin, level.get<double>());
        }
    }
    return store;
}

std::string ZoomStore::serialize() const {
    nlohmann::json origins = nlohmann::json::object();
    for (const auto& [origin, level] : m_levels) {
        origins[origin] = level;
    }
    return nlohmann::json{{"version", 1}, {"origins", origins}}.dump(2) + "\n";
}

double ZoomStore::level(const std::string& origin) const {
    const auto found = m_levels.find(origin);
    return found != m_levels.end() ? found->second : 1.0;
}

void ZoomStore::remember(const std::string& origin, double level) {
    const double kept = clamp_zoom(level);
    // Comparing the rounded per cent makes 1.004 count as 100 too, which drops an earlier entry.
    if (zoom_percent(kept) == 100) {
        m_levels.erase(origin);
    } else {
        m_levels[origin] = kept;
    }
}

}  // namespace korvalun::shell
