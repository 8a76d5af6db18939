#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

// The URL Standard's host parser and host serialisers. Hosts are kept in their serialised
// form: a domain, a dotted IPv4 address, "[...]" for IPv6, or an opaque host.
namespace korvalun::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The host parser's isOpaque argument, named by what decides it.
enum class HostKind {
    special,  // the URL's scheme is special: domains, IDNA and IPv4 apply
    opaque,   // any other scheme: an opaque host
};

// The host parser (URL Standard #concept-host-parser) followed by the host
// serializer: parses UTF-8 input (as it stands in the URL, still percent-encoded) into a
// serialised host.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, HostKind kind);

// "domain to ASCII" (URL Standard #concept-domain-to-ascii) for a non-strict
// caller, on UTF-8 input that is already percent-decoded.
[[nodiscard]] Result<std::string> domain_to_ascii(std::string_view domain);

// The ends in a number checker, the IPv4 parser and serializer, and the IPv6 parser and
// serializer of the URL Standard's 3.5 and 3.6.
[[nodiscard]] bool ends_in_number(std::string_view domain);
[[nodiscard]] Result<std::uint32_t> parse_ipv4(std::string_view input);
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] Result<Ipv6Address> parse_ipv6(std::string_view input);
// Without the brackets; the longest run (two or more) of zero pieces becomes "::".
[[nodiscard]] std::string serialize_ipv6(const Ipv6Address& address);

// "Forbidden host code point" (URL Standard #forbidden-host-code-point).
[[nodiscard]] constexpr bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// "Forbidden domain code point" (URL Standard #forbidden-domain-code-point): a
// forbidden host code point, a C0 control, "%" or U+007F DELETE.
[[nodiscard]] constexpr bool is_forbidden_domain_code_point(char32_t c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

}  // namespace korvalun::url
