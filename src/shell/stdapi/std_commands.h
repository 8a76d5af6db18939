#pragma once

#include <span>
#include <string_view>

#include "shell/core/commands.h"

// The shell's standard script API commands: the rows that each of its sets exports, in the
// order of the sets. With the program's own rows they make the one command table, which the
// access list's standard grant, the page-side object and the dispatch all read.
namespace korvalun::shell {

[[nodiscard]] std::span<const CommandRow> standard_commands();
[[nodiscard]] std::string_view set_name(CommandSet set);
// The standard row with exactly this name (compared byte for byte), or nullptr.
[[nodiscard]] const CommandRow* find_standard_command(std::string_view name);

}  // namespace korvalun::shell
