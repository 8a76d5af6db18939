#pragma once

// How far a download got and how long it has to go, as the download bar shows it: plain
// figures in, the fraction and the words out.
#include <cstdint>
#include <optional>
#include <string>

namespace korvalun::shell {

struct DownloadFigures {
    // Between 0 and 1; none when the server did not say how large the file is.
    std::optional<double> fraction;
    // Whole seconds, rounded up; none until there is a rate to go by.
    std::optional<std::uint64_t> seconds_left;
};

// How long a download must have written before its rate says anything of the time left: the
// first moments of a transfer are its slowest or its fastest, never its usual pace.
inline constexpr std::int64_t rate_settles_us = std::int64_t{1000} * 1000;

// received and expected (0: not known) in bytes, elapsed since the download began writing.
[[nodiscard]] DownloadFigures download_figures(std::uint64_t received, std::uint64_t expected,
                                               std::int64_t elapsed_us);

// "5 seconds left", "3 minutes left", "2 hours left", in the user's language: in seconds
// under a minute, else in whole minutes under an hour, else in whole hours, each rounded up
// so that the bar never promises less than is left.
[[nodiscard]] std::string time_left_text(std::uint64_t seconds);

// The line inside the bar's progress: "4.2 MB of 10.0 MB — 5 seconds left", given the sizes as
// words; without `expected` only what came, without a time only the sizes.
[[nodiscard]] std::string download_size_text(const std::string& received,
                                             const std::optional<std::string>& expected,
                                             std::optional<std::uint64_t> seconds_left);

}  // namespace korvalun::shell
