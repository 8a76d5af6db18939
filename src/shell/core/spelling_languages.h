#pragma once

// Which languages the webview checks spelling in: those of the user's locale that have a
// dictionary on this computer, most preferred first, one dictionary for each language.
#include <string>
#include <vector>

namespace korvalun::shell {

// locale_names: the locale's language names in order of preference, as GLib lists them
// ("de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"); dictionaries: the tags of the installed
// dictionaries ("de_DE", "en_US", "fi"). A name without a territory ("de") takes the
// language's own territory ("de_DE") before any other ("de_AT"). A locale that names no
// language at all (C, POSIX) gets English, the program's own language.
[[nodiscard]] std::vector<std::string> spelling_languages(
    const std::vector<std::string>& locale_names, const std::vector<std::string>& dictionaries);

}  // namespace korvalun::shell
