#pragma once

// The program's own words in the user's language. Every text the program shows is written in
// English in the source, wrapped in _() (or N_() where it only stands in a table and is
// translated where it is shown), and looked up in the "korvalun" catalogue of the user's
// language; a text without a translation shows as it is written. Texts that pages or other
// programs read (bridge answers, diagnostics on standard error) are never wrapped.
#include <libintl.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#define KORVALUN_TEXT_DOMAIN "korvalun"

// The domain is named at every look-up, so a library that changes the process's default
// domain cannot take the program's texts with it.
#define _(text) ::dgettext(KORVALUN_TEXT_DOMAIN, text)
#define N_(text) text
// A text whose form follows a count: English has one and many, other languages more.
#define P_(one, many, count) ::dngettext(KORVALUN_TEXT_DOMAIN, one, many, count)

namespace korvalun::i18n {

// Takes the user's locale from the environment (LANG, LC_ALL, LC_MESSAGES, ...) for texts,
// numbers and dates, and reads the catalogues from `locale_dir`, in UTF-8 whatever the
// locale's own character set. Called once at start, before any text is shown.
void start(const char* locale_dir);

// `text` with its placeholders replaced by `values`: "%s" takes the next value in turn, and
// "%1$s", "%2$s", ... a value by its place, so that a translation can put them in the order
// its language needs. "%%" is a percent sign; anything else is kept as it is.
[[nodiscard]] std::string fill(std::string_view text,
                               std::initializer_list<std::string_view> values);

// A whole number with the locale's thousands separator ("1,000", "1.000", "1 000"). The
// C locale has none; there the number is written as the program's English texts write it,
// with commas.
[[nodiscard]] std::string number(std::uint64_t value);

}  // namespace korvalun::i18n
