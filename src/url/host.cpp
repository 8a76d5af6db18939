#include "url/host.h"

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

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal. An empty part after the
// prefix is zero.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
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
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool has_ace_label(std::string_view domain) {
    for (const std::string_view label : split_on_dots(domain)) {
        if (label.size() >= 4 && ascii_lower(static_cast<unsigned char>(label[0])) == 'x' &&
            ascii_lower(static_cast<unsigned char>(label[1])) == 'n' && label[2] == '-' &&
            label[3] == '-') {
            return true;
        }
    }
    return false;
}

Result<std::string> parse_opaque_host(std::string_view input) {
    for (const char ch : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) {
            return fail("opaque host contains a forbidden code point");
        }
    }
    return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    if (is_ascii(domain) && !has_ace_label(domain)) {
        // For plain ASCII without punycode labels, UTS #46 with these options only lowers
        // the case; ICU is not needed.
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
    if (result.empty()) {
        return fail("empty host");
    }
    for (const char ch : result) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) {
            return fail("host contains a forbidden code point");
        }
    }
    return result;
}

bool ends_in_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (const char ch : last) {
            all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(ch));
        }
        if (all_digits) {
            return true;
        }
    }
    return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return fail("IPv4 address has too many parts");
    }
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return fail("IPv4 address has an invalid part");
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return fail("IPv4 address part is out of range");
        }
    }
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        return fail("IPv4 address is out of range");
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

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

Result<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };
    const auto invalid = [] { return fail("invalid IPv6 address"); };
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return invalid();
        }
        pointer += 2;
        compress = ++piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) {
            return invalid();
        }
        if (at(pointer) == ':') {
            if (compress) {
                return invalid();
            }
            ++pointer;
            compress = ++piece_index;
            continue;
        }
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
        if (at(pointer) == '.') {
            if (length == 0) {
                return invalid();
            }
            pointer -= length;
            if (piece_index > 6) {
                return invalid();
            }
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return invalid();
                    }
                }
                if (at(pointer) == -1 || !is_ascii_digit(static_cast<char32_t>(at(pointer)))) {
                    return invalid();
                }
                while (at(pointer) != -1 && is_ascii_digit(static_cast<char32_t>(at(pointer)))) {
                    const auto number = static_cast<unsigned>(at(pointer) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return invalid();
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return invalid();
                    }
                    ++pointer;
                }
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return invalid();
            }
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == -1) {
                return invalid();
            }
        } else if (at(pointer) != -1) {
            return invalid();
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return invalid();
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // Find the first longest run of zero pieces; a single zero is not compressed.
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
    std::string out;
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == i) {
            out += (i == 0) ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                out.push_back(kHex[digit]);
                started = true;
            }
        }
        if (i != 7) {
            out.push_back(':');
        }
    }
    return out;
}

Result<std::string> parse_host(std::string_view input, HostKind kind) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return fail("unclosed IPv6 address");
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return fail(address.error().message);
        }
        return "[" + serialize_ipv6(*address) + "]";
    }
    if (kind == HostKind::opaque) {
        return parse_opaque_host(input);
    }
    // Percent-decoded bytes are read as UTF-8, invalid sequences becoming U+FFFD (which the
    // IDNA step then rejects).
    const std::string domain = scrub_utf8(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) {
        return ascii;
    }
    if (ends_in_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address) {
            return fail(address.error().message);
        }
        return serialize_ipv4(*address);
    }
    return ascii;
}

}  // namespace korvalun::url
