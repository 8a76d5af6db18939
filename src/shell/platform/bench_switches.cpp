#include "shell/platform/bench_switches.h"

#ifdef KORVALUN_BENCH_SWITCHES
#include <cstdlib>
#include <string>
#include <vector>
#endif

namespace korvalun::shell {

#ifdef KORVALUN_BENCH_SWITCHES

namespace {

// The names in the variable, as it stood the first time a part asked; the environment is
// not read again, so a part made later sees the same answer as one made at start.
const std::vector<std::string>& parts_off() {
    static const std::vector<std::string> off = [] {
        std::vector<std::string> names;
        const char* value = std::getenv("KORVALUN_BENCH_WITHOUT");
        const std::string_view text = value != nullptr ? value : "";
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find(',', at);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            if (end > at) {
                names.emplace_back(text.substr(at, end - at));
            }
            at = end + 1;
        }
        return names;
    }();
    return off;
}

}  // namespace

bool switched_off(std::string_view part) {
    for (const std::string& name : parts_off()) {
        if (name == part) {
            return true;
        }
    }
    return false;
}

#else

bool switched_off(std::string_view /*part*/) {
    return false;
}

#endif

}  // namespace korvalun::shell
