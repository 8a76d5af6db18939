#include "shell/core/download_progress.h"

#include <algorithm>

#include "support/i18n.h"

namespace korvalun::shell {
namespace {

constexpr std::uint64_t minute = 60;
constexpr std::uint64_t hour = 60 * minute;

std::uint64_t rounded_up(std::uint64_t value, std::uint64_t unit) {
    return (value + unit - 1) / unit;
}

}  // namespace

DownloadFigures download_figures(std::uint64_t received, std::uint64_t expected,
                                 std::int64_t elapsed_us) {
    DownloadFigures figures;
    if (expected == 0) {
        return figures;
    }
    // A server can send more than it announced: the bar then stands full, with nothing left.
    const std::uint64_t done = std::min(received, expected);
    figures.fraction = static_cast<double>(done) / static_cast<double>(expected);
    if (done == expected) {
        figures.seconds_left = 0;
        return figures;
    }
    if (done == 0 || elapsed_us < rate_settles_us) {
        return figures;
    }
    // The average since the start: steadier than the last moment's rate, which jumps with
    // every pause of the network.
    const double per_us = static_cast<double>(done) / static_cast<double>(elapsed_us);
    const double left_us = static_cast<double>(expected - done) / per_us;
    figures.seconds_left = rounded_up(static_cast<std::uint64_t>(left_us), 1000 * 1000);
    return figures;
}

std::string time_left_text(std::uint64_t seconds) {
    if (seconds < minute) {
        return i18n::fill(P_("%s second left", "%s seconds left", seconds),
                          {i18n::number(seconds)});
    }
    if (seconds < hour) {
        const std::uint64_t minutes = rounded_up(seconds, minute);
        return i18n::fill(P_("%s minute left", "%s minutes left", minutes),
                          {i18n::number(minutes)});
    }
    const std::uint64_t hours = rounded_up(seconds, hour);
    return i18n::fill(P_("%s hour left", "%s hours left", hours), {i18n::number(hours)});
}

std::string download_size_text(const std::string& received,
                               const std::optional<std::string>& expected,
                               std::optional<std::uint64_t> seconds_left) {
    if (!expected) {
        return received;
    }
    // TRANSLATORS: a download's progress, as in "4.2 MB of 10.0 MB".
    std::string text = i18n::fill(_("%s of %s"), {received, *expected});
    if (!seconds_left) {
        return text;
    }
    // TRANSLATORS: the first %s is the sizes ("4.2 MB of 10.0 MB"), the second the time
    // left ("5 seconds left").
    return i18n::fill(_("%s — %s"), {text, time_left_text(*seconds_left)});
}

}  // namespace korvalun::shell
