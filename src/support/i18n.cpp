/*
 * Binds the message catalogue to the user's locale, fills placeholders in texts and groups the
 * digits of whole numbers. `start` sets the process-wide locale that `number` reads back through
 * localeconv, so a number formatted earlier gets the fallback commas. `fill` uses no locale and
 * scans bytes, which suits UTF-8 because '%' never occurs inside a multi-byte sequence.
 */
#include "support/i18n.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstddef>
#include <vector>

namespace korvalun::i18n {

void start(const char* locale_dir) {
    std::setlocale(LC_ALL, "");
    bindtextdomain(KORVALUN_TEXT_DOMAIN, locale_dir);
    // The toolkit takes UTF-8 only, also under a locale with another character set.
    bind_textdomain_codeset(KORVALUN_TEXT_DOMAIN, "UTF-8");
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
    const std::string_view* given = values.begin();
    std::string out;
    out.reserve(text.size());
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A '%' in the last position is kept as text; this test also keeps every text[at + 1]
        // below within bounds.
        if (text[at] != '%' || at + 1 == text.size()) {
            out += text[at];
            continue;
        }
        if (text[at + 1] == '%') {
            out += '%';
            ++at;
            continue;
        }
        if (text[at + 1] == 's') {
            // With too few values the placeholder disappears from the output.
            if (next < values.size()) {
                out += given[next];
            }
            ++next;
            ++at;
            continue;
        }
        // "%N$s": the N-th value, counted from 1.
        std::size_t end = at + 1;
        std::size_t place = 0;
        // Stopping once `place` reaches 100 rules out overflow: "%100$s" still parses, while
        // "%1000$s" stops before its last zero, finds no '$' and stays as written.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && place < 100) {
            place = place * 10 + static_cast<std::size_t>(text[end] - '0');
            ++end;
        }
        if (end > at + 1 && end + 1 < text.size() && text[end] == '$' && text[end + 1] == 's' &&
            place >= 1) {
            if (place <= values.size()) {
                out += given[place - 1];
            }
            at = end + 1;
            continue;
        }
        out += text[at];
    }
    return out;
}

std::string number(std::uint64_t value) {
    std::string digits = std::to_string(value);
    const std::lconv* conv = std::localeconv();
    std::string separator =
        conv != nullptr && conv->thousands_sep != nullptr ? conv->thousands_sep : "";
    std::string grouping = conv != nullptr && conv->grouping != nullptr ? conv->grouping : "";
    if (separator.empty() || grouping.empty()) {
        separator = ",";
        grouping = "\3";
    }
    // Groups are counted from the right: each byte of `grouping` is the size of the next group
    // to the left, the last one repeats, and CHAR_MAX ends the grouping.
    std::string out;
    std::size_t left = digits.size();
    std::size_t rule = 0;
    // Views into `digits`, collected right to left and joined in reverse: 1234567 with groups of
    // three gives "567", "234", "1", then "1,234,567".
    std::vector<std::string_view> groups;
    while (left > 0) {
        const char size = grouping[rule];
        if (size <= 0 || size == CHAR_MAX) {
            groups.emplace_back(digits.data(), left);
            break;
        }
        const auto take = std::min(left, static_cast<std::size_t>(size));
        groups.emplace_back(digits.data() + left - take, take);
        left -= take;
        if (rule + 1 < grouping.size()) {
            ++rule;
        }
    }
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if (!out.empty()) {
            out += separator;
        }
        out += *group;
    }
    return out;
}

}  // namespace korvalun::i18n
