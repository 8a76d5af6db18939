#pragma once

// What the computer offers for spell checking: its installed dictionaries and the languages
// of the user's locale.
#include <string>
#include <vector>

namespace korvalun::shell {

// The tags ("en_US", "de_DE", "fi") of every dictionary Enchant finds on this computer,
// through whichever of its providers (Hunspell, Voikko, Aspell) is installed, asked of the
// helper program so that the providers are not loaded into this process. Blocks for as long
// as the helper takes: call it off the interface thread.
[[nodiscard]] std::vector<std::string> installed_dictionaries();

// The locale's language names in order of preference (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
[[nodiscard]] std::vector<std::string> locale_language_names();

}  // namespace korvalun::shell
