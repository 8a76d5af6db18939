/*
 * Checks two pure decisions about following the desktop, using plain values and neither a display
 * nor installed dictionaries. One turns the desktop's colour scheme into the dark setting given to
 * GTK; the other picks spelling dictionaries from the locale's names. Both are table driven, and
 * each row names its case in the failure output.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/core/color_scheme.h"
#include "shell/core/spelling_languages.h"

namespace korvalun::shell {
namespace {

// Unknown numbers and names fall back to no preference instead of failing. Names are matched
// exactly, so Prefer-Dark with capitals is not recognised.
TEST(ColorScheme, DesktopValues) {
    EXPECT_EQ(scheme_from_portal(0), ColorScheme::no_preference);
    EXPECT_EQ(scheme_from_portal(1), ColorScheme::prefer_dark);
    EXPECT_EQ(scheme_from_portal(2), ColorScheme::prefer_light);
    EXPECT_EQ(scheme_from_portal(3), ColorScheme::no_preference) << "a value of a newer portal";
    EXPECT_EQ(scheme_from_gnome("prefer-dark"), ColorScheme::prefer_dark);
    EXPECT_EQ(scheme_from_gnome("prefer-light"), ColorScheme::prefer_light);
    EXPECT_EQ(scheme_from_gnome("default"), ColorScheme::no_preference);
    EXPECT_EQ(scheme_from_gnome("Prefer-Dark"), ColorScheme::no_preference);
    EXPECT_EQ(scheme_from_gnome(""), ColorScheme::no_preference);
}

// With no preference the answer is the value GTK started with, so a dark settings.ini survives and
// a dark request that has ended is undone.
TEST(ColorScheme, WhatGtkIsTold) {
    struct Case {
        const char* what;
        ColorScheme scheme;
        bool gtk_theme_set;
        bool started_with;
        // Empty means that GTK's setting is left alone, as it is whenever GTK_THEME is set.
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"dark asked", ColorScheme::prefer_dark, false, false, true},
        {"light asked over a dark settings.ini", ColorScheme::prefer_light, false, true, false},
        {"no preference keeps a dark settings.ini", ColorScheme::no_preference, false, true, true},
        {"no preference after dark goes back to light", ColorScheme::no_preference, false, false,
         false},
        {"GTK_THEME set: dark is not forced", ColorScheme::prefer_dark, true, false, std::nullopt},
        {"GTK_THEME set: light is not forced", ColorScheme::prefer_light, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prefer_dark_setting(c.scheme, c.gtk_theme_set, c.started_with), c.expected);
    }
}

// Names are taken in order and each language is served once. With fi_FI, fi, de_DE, de, en_US, en
// the first has no dictionary, fi matches itself, de_DE matches, de is already served, and en_US
// matches.
TEST(SpellingLanguages, FromTheLocale) {
    using List = std::vector<std::string>;
    const List installed = {"de_AT", "de_DE", "en_GB", "en_US", "fi"};
    struct Case {
        const char* what;
        // Most preferred first, with the less specific forms of a name after it.
        List locale;
        List dictionaries;
        List expected;
    };
    // For de_CH the bare de decides, and it gives de_DE although de_AT stands first in the list.
    // The trailing C brings in English only when no real language is named: Swedish without a
    // dictionary gets none, while C alone gets en_US.
    const Case cases[] = {
        {"one locale", {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, installed, {"de_DE"}},
        {"LANGUAGE lists several, in its order",
         {"fi_FI.UTF-8", "fi_FI", "fi", "de_DE", "de", "en_US", "en", "C"},
         installed,
         {"fi", "de_DE", "en_US"}},
        {"a territory without a dictionary falls to the language's own",
         {"de_CH.UTF-8", "de_CH", "de", "C"},
         installed,
         {"de_DE"}},
        {"one dictionary for each language", {"en_GB", "en_US", "en", "C"}, installed, {"en_GB"}},
        {"codeset and modifier ignored", {"de_AT.ISO-8859-15@euro", "C"}, installed, {"de_AT"}},
        {"no dictionary for the locale's language: none, not English",
         {"sv_SE.UTF-8", "sv_SE", "sv", "C"},
         installed,
         {}},
        {"the C locale gets English", {"C.UTF-8", "C"}, installed, {"en_US"}},
        {"POSIX without English installed", {"POSIX"}, {"de_DE"}, {}},
        {"nothing installed", {"de_DE", "de"}, {}, {}},
        {"a bare language takes any territory", {"en", "C"}, {"en_AU"}, {"en_AU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spelling_languages(c.locale, c.dictionaries), c.expected);
    }
}

}  // namespace
}  // namespace korvalun::shell
