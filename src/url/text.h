#pragma once

#include <string>
#include <string_view>

// Code point and percent-encoding helpers shared by the URL parser, its host parser and the
// URL pattern matcher.
namespace korvalun::url {

// Decodes UTF-8 the way a browser's decoder does: every invalid sequence becomes one U+FFFD
// per maximal invalid subpart, and a byte order mark is kept.
[[nodiscard]] std::u32string decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);
[[nodiscard]] std::string encode_utf8(std::u32string_view code_points);

// Replaces invalid UTF-8 with U+FFFD and leaves valid text unchanged.
[[nodiscard]] std::string scrub_utf8(std::string_view bytes);

// The percent-encode sets of the URL Standard (URL Standard #percent-encoded-bytes),
// each a superset of the one before it (except that fragment and query branch off c0_control
// separately).
enum class EncodeSet {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
    form_urlencoded,
};

[[nodiscard]] bool in_encode_set(char32_t code_point, EncodeSet set);

// Appends the code point, UTF-8 percent-encoded with the set
// (URL Standard #utf-8-percent-encode).
void percent_encode(std::string& out, char32_t code_point, EncodeSet set);

// Percent-encodes every byte of UTF-8 text with the set (bytes >= 0x80 always encode).
[[nodiscard]] std::string percent_encode(std::string_view utf8, EncodeSet set);

// Percent-decodes bytes (URL Standard #percent-decode): "%" followed by two hex
// digits becomes that byte, all else stays.
[[nodiscard]] std::string percent_decode(std::string_view input);

[[nodiscard]] constexpr bool is_ascii_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char32_t c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
[[nodiscard]] constexpr char32_t ascii_lower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

}  // namespace korvalun::url
