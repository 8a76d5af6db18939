#pragma once

#include <string>
#include <vector>

// The shell's page-global scripts: the standard script API object (with its `invoke`), the
// logging object and the desktop-opener object, in this order. The first holds the
// placeholder KORVALUN_BRIDGE_KEY, which the shell replaces with the per-process key when it
// installs the scripts; the other two call through the first.
namespace korvalun::shell {

inline constexpr const char* bridge_key_placeholder = "KORVALUN_BRIDGE_KEY";
inline constexpr const char* bridge_handler_name = "korvalun";
// The page-global object's name.
inline constexpr const char* page_object_name = "__KORVALUN__";

[[nodiscard]] std::vector<std::string> page_global_scripts();

}  // namespace korvalun::shell
