/*
 * Picks spelling dictionaries for the user's locale names, in the order of those names and at most
 * one for each language. Each name loses its codeset and modifier, is skipped if it names no
 * language, and goes to dictionary_for(). English is tried only when no name named a language.
 */
#include "shell/core/spelling_languages.h"

#include <algorithm>
#include <string_view>

namespace korvalun::shell {
namespace {

// "de_DE.UTF-8@euro" -> "de_DE": the codeset and the modifier choose no dictionary.
std::string_view bare_name(std::string_view name) {
    // find() gives npos, the largest value, for a missing mark, so the smaller one is the first
    // mark present, or the whole name is kept.
    return name.substr(0, std::min(name.find('.'), name.find('@')));
}

std::string_view language_of(std::string_view tag) {
    return tag.substr(0, std::min(tag.find('_'), tag.find('-')));
}

bool names_no_language(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX";
}

bool has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The dictionary for a locale name, or an empty text.
std::string dictionary_for(std::string_view name, const std::vector<std::string>& dictionaries) {
    if (has(dictionaries, name)) {
        return std::string(name);
    }
    if (name.find('_') != std::string_view::npos) {
        return {};  // a territory the computer has no dictionary for; the bare name comes next
    }
    // A bare language tries the territory of the same letters first: "de" looks for "de_DE".
    std::string own = std::string(name) + "_";
    for (const char c : name) {
        own += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (has(dictionaries, own)) {
        return own;
    }
    // For "en" there may be no "en_EN"; the first dictionary of that language in the list's order
    // is taken.
    for (const std::string& tag : dictionaries) {
        if (language_of(tag) == name) {
            return tag;
        }
    }
    return {};
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names,
                                            const std::vector<std::string>& dictionaries) {
    std::vector<std::string> chosen;
    std::vector<std::string> languages;
    bool named_a_language = false;
    for (const std::string& full : locale_names) {
        const std::string_view name = bare_name(full);
        if (names_no_language(name)) {
            continue;
        }
        // Set before the lookup, so a named language without a dictionary does not bring in
        // English.
        named_a_language = true;
        const std::string language(language_of(name));
        if (has(languages, language)) {
            continue;
        }
        std::string tag = dictionary_for(name, dictionaries);
        // The language counts as served only once a dictionary is found: if "de_AT" has none, a
        // later "de" still gets its turn.
        if (!tag.empty()) {
            languages.push_back(language);
            chosen.push_back(std::move(tag));
        }
    }
    if (!named_a_language) {
        if (std::string tag = dictionary_for("en_US", dictionaries); !tag.empty()) {
            chosen.push_back(std::move(tag));
        } else if (tag = dictionary_for("en", dictionaries); !tag.empty()) {
            chosen.push_back(std::move(tag));
        }
    }
    return chosen;
}

}  // namespace korvalun::shell
