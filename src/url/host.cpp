// The host parser and host serializers of the URL Standard: 3.5 "Host parsing"
// (URL Standard #host-parsing) and 3.6 "Host serializing"
// (URL Standard #host-serializing). Validation errors that do not end the
// parse are not reported, so those steps have no code.
#include "url/host.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "url/idna.h"
#include "url/text.h"

namespace korvalun::url {

namespace {

// Values above this can never form a valid address; parsing saturates here so that any
// number of digits is safe.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 33;

// "Strictly split" on U+002E (.) (Infra Standard #strictly-split): empty items
// are kept, so "a..b." gives "a", "", "b", "".
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// The "IPv4 number parser" (URL Standard #ipv4-number-parser): decimal, "0x"
// hexadecimal or "0" octal. Only the number is returned: its validation-error flag is not
// read here.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // Step 1.
    if (input.empty()) {
        return std::nullopt;
    }
    // Step 3.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        // Step 4.
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        // Step 5.
        input.remove_prefix(1);
        radix = 8;
    }
    // Step 6 falls out of the loop below: a bare "0x" or "0" prefix leaves zero. Steps 7 and
    // 8: every code point must be a radix-R digit.
    std::uint64_t value = 0;
    for (const char ch : input) {
        unsigned digit = 0;
        if (ch >= '0' && ch <= '9') {
            digit = static_cast<unsigned>(ch - '0');
        } else if (radix == 16 && ch >= 'a' && ch <= 'f') {
            digit = static_cast<unsigned>(ch - 'a' + 10);
        } else if (radix == 16 && ch >= 'A' && ch <= 'F') {
            digit = static_cast<unsigned>(ch - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (digit >= radix) {
            return std::nullopt;
        }
        value = value * radix + digit;
        if (value > kSaturated) {
            value = kSaturated;
        }
    }
    return value;
}

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Whether a label starts with "xn--", case-insensitively: the labels ToASCII must decode.
bool has_ace_label(std::string_view domain) {
    return std::ranges::any_of(split_on_dots(domain), [](std::string_view label) {
        return label.size() >= 4 && ascii_lower(static_cast<unsigned char>(label[0])) == 'x' &&
               ascii_lower(static_cast<unsigned char>(label[1])) == 'n' && label[2] == '-' &&
               label[3] == '-';
    });
}

// The "opaque-host parser" (URL Standard #concept-opaque-host-parser), on
// UTF-8: a byte of a non-ASCII code point is never a forbidden host code point.
Result<std::string> parse_opaque_host(std::string_view input) {
    // Step 1.
    for (const char ch : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) {
            return fail("opaque host contains a forbidden code point");
        }
    }
    // Step 4 (steps 2 and 3 are validation errors only).
    return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

// 3.3 "domain to ASCII" (URL Standard #concept-domain-to-ascii) with beStrict
// false.
Result<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    // Steps 1 and 2: UTS #46 ToASCII.
    if (is_ascii(domain) && !has_ace_label(domain)) {
        // As the standard notes at step 1: for ASCII with no label starting "xn--", ToASCII
        // with these options only lowers the case; ICU is not needed.
        result.reserve(domain.size());
        for (const char ch : domain) {
            result.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(ch))));
        }
    } else {
        auto converted = uts46_to_ascii(domain);
        if (!converted) {
            return fail(converted.error().message);
        }
        result = std::move(*converted);
    }
    // Step 3.1.
    if (result.empty()) {
        return fail("empty host");
    }
    // Step 3.2.
    for (const char ch : result) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) {
            return fail("host contains a forbidden code point");
        }
    }
    return result;
}

// The "ends in a number checker" (URL Standard #ends-in-a-number-checker):
// whether the host parser hands the domain to the IPv4 parser.
bool ends_in_number(std::string_view domain) {
    // Step 1.
    std::vector<std::string_view> parts = split_on_dots(domain);
    // Step 2: one trailing dot is allowed.
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    // Step 3.
    const std::string_view last = parts.back();
    // Step 4.
    if (!last.empty()) {
        bool all_digits = true;
        for (const char ch : last) {
            all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(ch));
        }
        if (all_digits) {
            return true;
        }
    }
    // Steps 5 and 6: "0x1" and "07" count too.
    return parse_ipv4_number(last).has_value();
}

// The "IPv4 parser" (URL Standard #concept-ipv4-parser).
Result<std::uint32_t> parse_ipv4(std::string_view input) {
    // Step 1.
    std::vector<std::string_view> parts = split_on_dots(input);
    // Step 2.2.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    // Step 3.
    if (parts.size() > 4) {
        return fail("IPv4 address has too many parts");
    }
    // Steps 4 and 5.
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return fail("IPv4 address has an invalid part");
        }
        numbers.push_back(*number);
    }
    // Step 7: all but the last part are one byte each.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return fail("IPv4 address part is out of range");
        }
    }
    // Step 8: the last part fills the bytes that are left, 256^(5 - parts) being their limit.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        return fail("IPv4 address is out of range");
    }
    // Steps 9 to 12.
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

// The "IPv4 serializer" (URL Standard #concept-ipv4-serializer). The standard
// prepends the low byte four times; appending from the high byte gives the same text.
std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out.push_back('.');
        }
    }
    return out;
}

// The "IPv6 parser" (URL Standard #concept-ipv6-parser), over the bytes of
// the text between the brackets: a non-ASCII byte fails as any code point outside the
// address syntax does.
Result<Ipv6Address> parse_ipv6(std::string_view input) {
    // Steps 1 to 4; -1 stands for the EOF code point.
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };
    const auto invalid = [] { return fail("invalid IPv6 address"); };
    // Step 5: a leading "::".
    if (at(pointer) == ':') {
        // Step 5.1.
        if (at(pointer + 1) != ':') {
            return invalid();
        }
        // Steps 5.2 and 5.3.
        pointer += 2;
        compress = ++piece_index;
    }
    // Step 6: one piece per round.
    while (at(pointer) != -1) {
        // Step 6.1.
        if (piece_index == 8) {
            return invalid();
        }
        // Step 6.2: "::" in the middle; only one is allowed.
        if (at(pointer) == ':') {
            if (compress) {
                return invalid();
            }
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        // Steps 6.3 and 6.4: up to four hex digits.
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && at(pointer) != -1 &&
               is_ascii_hex_digit(static_cast<char32_t>(at(pointer)))) {
            const int ch = at(pointer);
            const unsigned digit =
                is_ascii_digit(static_cast<char32_t>(ch))
                    ? static_cast<unsigned>(ch - '0')
                    : static_cast<unsigned>(ascii_lower(static_cast<char32_t>(ch)) - 'a' + 10);
            value = value * 0x10 + digit;
            ++pointer;
            ++length;
        }
        // Step 6.5: the digits were the first part of a dotted IPv4 address, which fills the
        // last two pieces.
        if (at(pointer) == '.') {
            // Step 6.5.1.
            if (length == 0) {
                return invalid();
            }
            // Step 6.5.2: read the digits again as decimal.
            pointer -= length;
            // Step 6.5.3: two pieces must be left.
            if (piece_index > 6) {
                return invalid();
            }
            // Steps 6.5.4 and 6.5.5.
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                // Step 6.5.5.1: ipv4Piece, -1 while it is null. A plain int rather than an
                // optional: clang-tidy 16's optional-access analysis does not finish on this
                // function with two optionals in its nested loops.
                int ipv4_piece = -1;
                // Step 6.5.5.2: a dot between the four numbers.
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return invalid();
                    }
                }
                // Step 6.5.5.3.
                if (at(pointer) == -1 || !is_ascii_digit(static_cast<char32_t>(at(pointer)))) {
                    return invalid();
                }
                // Step 6.5.5.4: decimal, no leading zero, at most 255.
                while (at(pointer) != -1 && is_ascii_digit(static_cast<char32_t>(at(pointer)))) {
                    const int number = at(pointer) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return invalid();
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) {
                        return invalid();
                    }
                    ++pointer;
                }
                // Steps 6.5.5.5 to 6.5.5.7: two numbers to a piece.
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            // Step 6.5.6.
            if (numbers_seen != 4) {
                return invalid();
            }
            // Step 6.5.7.
            break;
        }
        if (at(pointer) == ':') {
            // Step 6.6: a ":" between pieces, not at the end.
            ++pointer;
            if (at(pointer) == -1) {
                return invalid();
            }
        } else if (at(pointer) != -1) {
            // Step 6.7.
            return invalid();
        }
        // Steps 6.8 and 6.9.
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Step 7: move the pieces after "::" to the end; the zeros between are the compressed
    // run.
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // Step 8.
        return invalid();
    }
    // Step 9.
    return address;
}

// The "IPv6 serializer" (URL Standard #concept-ipv6-serializer).
std::string serialize_ipv6(const Ipv6Address& address) {
    // Steps 2 and 3: the first longest run of zero pieces; a single zero is not compressed.
    std::optional<std::size_t> compress;
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) {
            ++end;
        }
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Steps 1 and 4.
    std::string out;
    bool ignore_zero = false;
    // Step 5.
    for (std::size_t i = 0; i < 8; ++i) {
        // Steps 5.1 and 5.2: skip the rest of the compressed run.
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        // Step 5.3: the run becomes "::" (the ":" before it was already written unless it
        // starts the address).
        if (compress == i) {
            out += (i == 0) ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        // Step 5.4: shortest lower-case hex.
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                out.push_back(kHex[digit]);
                started = true;
            }
        }
        // Step 5.5.
        if (i != 7) {
            out.push_back(':');
        }
    }
    return out;
}

// The "host parser" (URL Standard #concept-host-parser), its result put
// through the "host serializer" (URL Standard #concept-host-serializer) at
// once, since hosts are kept serialised. HostKind::opaque is the parser's isOpaque.
Result<std::string> parse_host(std::string_view input, HostKind kind) {
    // Step 1: an IPv6 address; host serializer step 2 adds the brackets back.
    if (!input.empty() && input.front() == '[') {
        // Step 1.1.
        if (input.size() < 2 || input.back() != ']') {
            return fail("unclosed IPv6 address");
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return fail(address.error().message);
        }
        return "[" + serialize_ipv6(*address) + "]";
    }
    // Step 2.
    if (kind == HostKind::opaque) {
        return parse_opaque_host(input);
    }
    // Step 3 asserts that input is not empty: the URL parser's host states and the pattern
    // matcher's hostname callback make sure of it, and domain to ASCII would refuse it.
    // Step 4: "UTF-8 decode without BOM" of the percent-decoded bytes; invalid sequences
    // become U+FFFD (which domain to ASCII then rejects) and a BOM is kept.
    const std::string domain = scrub_utf8(percent_decode(input));
    // Steps 5 and 6.
    auto ascii = domain_to_ascii(domain);
    if (!ascii) {
        return ascii;
    }
    // Step 7; host serializer step 1.
    if (ends_in_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address) {
            return fail(address.error().message);
        }
        return serialize_ipv4(*address);
    }
    // Step 8; host serializer step 3.
    return ascii;
}

}  // namespace korvalun::url
