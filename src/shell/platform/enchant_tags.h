#pragma once

// The dictionaries Enchant finds, asked of Enchant itself. Loading its providers (Aspell,
// Hunspell, Voikko and the libraries under them) maps several MiB that stay mapped for the
// life of the process that asks, so the window's process has a helper program ask
// (`korvalun-dictionaries`, which is this function and a print), and only calls it in its own
// process when the helper cannot be run.
#include <string>
#include <vector>

namespace korvalun::shell {

// The tags ("en_US", "de_DE", "fi") of every dictionary of every installed provider, sorted,
// each once.
[[nodiscard]] std::vector<std::string> enchant_dictionary_tags();

}  // namespace korvalun::shell
