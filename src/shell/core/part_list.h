#pragma once

// A comma-separated list of part names, as the benchmarks' switch variable holds it.
#include <string_view>

namespace korvalun::shell {

// Whether the list names the part exactly: "spelling,icons" names "icons" but not "icon";
// empty entries (",,", a comma at either end) name nothing.
[[nodiscard]] bool names_part(std::string_view list, std::string_view part);

}  // namespace korvalun::shell
