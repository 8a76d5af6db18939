/*
 * Parses a semantic version into its numbers and identifier lists, and writes it back as text.
 * `parse_version` cuts the optional parts off the end first, build and then pre-release, so that
 * only the three numbers remain to be split on dots. The helpers check each field and report the
 * first failure as a Result, which the parser passes on. Identifiers are copied into strings, so a
 * Version does not depend on the parsed text.
 */
#include "support/semver.h"

#include <algorithm>
#include <charconv>

namespace korvalun {
namespace {

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric field: digits only, no leading zero, fits in 64 bits.
Result<std::uint64_t> parse_number(std::string_view s, std::string_view what) {
    // The empty test is needed because `all_digits` is true for an empty string.
    if (s.empty() || !all_digits(s)) {
        return fail("invalid version: " + std::string(what) + " must be a number");
    }
    if (s.size() > 1 && s.front() == '0') {
        return fail("invalid version: " + std::string(what) + " has a leading zero");
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Only digits get this far, so a failure here means the value exceeds 64 bits.
    if (ec != std::errc{} || end != s.data() + s.size()) {
        return fail("invalid version: " + std::string(what) + " is too large");
    }
    return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view s, bool numeric_rules,
                                                   std::string_view what) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        const std::string_view id =
            s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches a leading, trailing or doubled dot, and also an empty list, so "1.0.0-" and
        // "1.0.0+" fail.
        if (id.empty()) {
            return fail("invalid version: empty " + std::string(what) + " identifier");
        }
        for (const char c : id) {
            if (!is_identifier_char(c)) {
                return fail("invalid version: bad character in " + std::string(what));
            }
        }
        // For pre-release, "01" is refused, while "0" and "01a" pass; build identifiers may be
        // "01".
        if (numeric_rules && id.size() > 1 && id.front() == '0' && all_digits(id)) {
            return fail("invalid version: numeric " + std::string(what) +
                        " identifier has a leading zero");
        }
        out.emplace_back(id);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return out;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    Version v;
    std::string_view rest = text;
    std::string_view build;
    // The build part goes first because it may contain '-': in "1.0.0+a-b" the dash must not start
    // a pre-release.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        build = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
        auto ids = TRY(parse_identifiers(build, false, "build"));
        v.build = std::move(ids);
    }
    // Only the first dash separates, so "1.0.0-x-y" has the single identifier "x-y".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        auto ids = TRY(parse_identifiers(rest.substr(dash + 1), true, "pre-release"));
        v.pre_release = std::move(ids);
        rest = rest.substr(0, dash);
    }
    const auto dot1 = rest.find('.');
    const auto dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
    if (dot1 == std::string_view::npos || dot2 == std::string_view::npos) {
        return fail("invalid version: expected major.minor.patch, got \"" + std::string(text) +
                    "\"");
    }
    auto major = parse_number(rest.substr(0, dot1), "major");
    auto minor = parse_number(rest.substr(dot1 + 1, dot2 - dot1 - 1), "minor");
    auto patch = parse_number(rest.substr(dot2 + 1), "patch");
    // All three are parsed before this check; the error returned is the first in major, minor,
    // patch order.
    for (const auto* part : {&major, &minor, &patch}) {
        if (!*part) {
            return std::unexpected(part->error());
        }
    }
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::string to_string(const Version& version) {
    std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.patch);
    // An empty list adds nothing, not even the lead character; {"rc", "1"} with '-' adds "-rc.1".
    auto append = [&out](char lead, const std::vector<std::string>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            out += i == 0 ? lead : '.';
            out += ids[i];
        }
    };
    append('-', version.pre_release);
    append('+', version.build);
    return out;
}

}  // namespace korvalun
