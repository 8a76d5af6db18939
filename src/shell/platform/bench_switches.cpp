#include "shell/platform/bench_switches.h"

#ifdef KORVALUN_BENCH_SWITCHES
#include <cstdlib>
#include <string>

#include "shell/core/part_list.h"
#endif

namespace korvalun::shell {

#ifdef KORVALUN_BENCH_SWITCHES

bool switched_off(std::string_view part) {
    // Read once, as it stood the first time a part asked: a part made later sees the same
    // answer as one made at start.
    static const std::string off = [] {
        const char* value = std::getenv("KORVALUN_BENCH_WITHOUT");
        return std::string(value != nullptr ? value : "");
    }();
    return names_part(off, part);
}

#else

bool switched_off(std::string_view /*part*/) {
    return false;
}

#endif

}  // namespace korvalun::shell
