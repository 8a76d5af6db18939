#pragma once

// The benchmark build's switches: what each part the window makes at start costs is measured
// by starting the program without it, beside the full program, in the same run. Only a build
// configured with KORVALUN_BENCH_SWITCHES reads them; in every other build nothing can be
// switched off.
#include <string_view>

namespace korvalun::shell {

// Whether the part named is switched off for this run: named in KORVALUN_BENCH_WITHOUT, a
// comma-separated list of part names (spelling, color_scheme, lock, menu, notifications,
// downloads, drops, translations, icons), read once. Always false unless the build is the
// benchmarks' own.
[[nodiscard]] bool switched_off(std::string_view part);

}  // namespace korvalun::shell
