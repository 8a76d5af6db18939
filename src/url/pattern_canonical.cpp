#include <cstdint>
#include <vector>

#include "url/host.h"
#include "url/pattern_internal.h"
#include "url/text.h"
#include "url/url.h"

// The encoding callbacks of the URL Pattern Standard
// (URL Pattern Standard #encoding-callbacks): each puts the fixed text of one
// component into the form the URL parser gives that component, so that a literal in a pattern
// compares equal to the parsed address it is meant to match. Where the standard runs the basic URL
// parser with a state override on a dummy URL, the callbacks here do the same work on the text
// directly, the URL being one whose scheme is special or not as the pattern's protocol can be (the
// SchemeKind).
namespace korvalun::url::pattern_detail {

namespace {

// The URL parser drops ASCII tabs and newlines wherever they are; the callbacks run it.
std::string without_tab_or_newline(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(lower[i])) {
            return false;
        }
    }
    return true;
}

bool is_single_dot(std::string_view s) {
    return s == "." || ascii_iequals(s, "%2e");
}
bool is_double_dot(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
           ascii_iequals(s, "%2e%2e");
}

Result<std::string> failure(std::string_view what, std::string_view value) {
    return fail("invalid " + std::string(what) + " \"" + std::string(value) + "\" in URL pattern");
}

}  // namespace

// "Canonicalize a protocol" (URL Pattern Standard #canonicalize-a-protocol).
Result<std::string> canonical_protocol(std::string_view value) {
    // Step 1.
    if (value.empty()) {
        return std::string();
    }
    // Step 2: the scheme the URL parser takes from "value://dummy.invalid/"; the scheme
    // state override would apply the protocol setter's restrictions, which do not belong
    // here.
    auto parsed = Url::parse(std::string(value) + "://dummy.invalid/");
    // Step 3.
    if (!parsed) {
        return failure("protocol", value);
    }
    // Step 4.
    return parsed->scheme();
}

// "Canonicalize a username" (URL Pattern Standard #canonicalize-a-username): what
// setting the username of a URL makes of it, the userinfo percent-encode set applied.
Result<std::string> canonical_username(std::string_view value) {
    return percent_encode(value, EncodeSet::userinfo);
}

// "Canonicalize a password" (URL Pattern Standard #canonicalize-a-password), as the
// username.
Result<std::string> canonical_password(std::string_view value) {
    return percent_encode(value, EncodeSet::userinfo);
}

// "Canonicalize a hostname" (%scanonicalize-a-hostname).
Result<std::string> canonical_hostname(std::string_view value, SchemeKind kind) {
    // An empty value is returned as it is.
    if (value.empty()) {
        return std::string();
    }
    // The URL parser's hostname state with a state override: the host ends at the first
    // character that would end it in an address (host state steps 3 and 3.6); a port
    // separator is an error (step 2.2).
    const std::string input = without_tab_or_newline(value);
    std::string buffer;
    bool inside_brackets = false;
    for (const char c : input) {
        if (c == ':' && !inside_brackets) {
            return failure("hostname", value);
        }
        if (c == '/' || c == '?' || c == '#' || (kind == SchemeKind::special && c == '\\')) {
            break;
        }
        if (c == '[') {
            inside_brackets = true;
        } else if (c == ']') {
            inside_brackets = false;
        }
        buffer += c;
    }
    // Host state step 3.1; for other schemes, step 3.3 parses "" as the empty opaque host.
    if (buffer.empty()) {
        if (kind == SchemeKind::special) {
            return failure("hostname", value);
        }
        return std::string();
    }
    // Host state steps 3.3 to 3.5.
    auto host =
        parse_host(buffer, kind == SchemeKind::special ? HostKind::special : HostKind::opaque);
    if (!host) {
        return failure("hostname", value);
    }
    return std::move(*host);
}

// "Canonicalize an IPv6 hostname"
// (URL Pattern Standard #canonicalize-an-ipv6-hostname): hex digits, "[",
// "]" and ":" only, lower-cased. A non-ASCII byte is none of those, as its code point is not.
Result<std::string> canonical_ipv6_hostname(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (!is_ascii_hex_digit(static_cast<unsigned char>(c)) && c != '[' && c != ']' &&
            c != ':') {
            return failure("IPv6 hostname", value);
        }
        out += static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    }
    return out;
}

// "Canonicalize a port" (URL Pattern Standard #canonicalize-a-port), with no protocol
// value given.
Result<std::string> canonical_port(std::string_view value) {
    // An empty value is returned as it is.
    if (value.empty()) {
        return std::string();
    }
    // The URL parser's port state with a state override (its step 2): leading digits make
    // the port,
    // whatever follows them is ignored; no digit at all is an error. The default port of the
    // pattern's own protocol was already taken out; dropping another scheme's default here
    // would let "http://host:443" match port 80.
    const std::string input = without_tab_or_newline(value);
    std::uint32_t port = 0;
    std::size_t digits = 0;
    for (const char c : input) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) {
            break;
        }
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        ++digits;
        if (port > 65535) {
            return failure("port", value);
        }
    }
    if (digits == 0) {
        return failure("port", value);
    }
    return std::to_string(port);
}

// "Canonicalize a pathname" (%scanonicalize-a-pathname), for a pattern whose
// protocol can be special.
Result<std::string> canonical_pathname(std::string_view value) {
    // Step 1.
    if (value.empty()) {
        return std::string();
    }
    // Steps 2 to 4: the callback sees pieces of a pathname, to which the parser would add a
    // leading "/". A text that does not begin with one gets the stand-in segment "/-" first,
    // so that its own leading segment is kept (a leading "." is not taken for a dot
    // segment), and loses it again at step 9. A special URL's path also starts at "\".
    const std::string input = without_tab_or_newline(value);
    const bool leading_slash = input.front() == '/' || input.front() == '\\';
    const std::string modified = leading_slash ? input : "/-" + input;

    // Steps 5 to 7: the path start and path states of a special URL with a state override,
    // where "?" and "#" are path code points.
    std::vector<std::string> path;
    std::string buffer;
    // The first slash only starts the path.
    for (std::size_t i = 1; i <= modified.size(); ++i) {
        const bool at_end = i == modified.size();
        if (at_end || modified[i] == '/' || modified[i] == '\\') {
            if (is_double_dot(buffer)) {
                if (!path.empty()) {
                    path.pop_back();
                }
                if (at_end) {
                    path.emplace_back();
                }
            } else if (is_single_dot(buffer)) {
                if (at_end) {
                    path.emplace_back();
                }
            } else {
                path.push_back(buffer);
            }
            buffer.clear();
        } else {
            buffer += percent_encode(std::string_view(&modified[i], 1), EncodeSet::path);
        }
    }
    // Step 8: the URL path serializer.
    std::string result;
    for (const auto& segment : path) {
        result += '/';
        result += segment;
    }
    // Step 9: take the stand-in "/-" off again.
    if (!leading_slash) {
        result = result.size() >= 2 ? result.substr(2) : std::string();
    }
    // Step 10.
    return result;
}

// "Canonicalize an opaque pathname"
// (URL Pattern Standard #canonicalize-an-opaque-pathname): the opaque path state's
// encoding, the C0 control percent-encode set.
Result<std::string> canonical_opaque_pathname(std::string_view value) {
    return percent_encode(without_tab_or_newline(value), EncodeSet::c0_control);
}

// "Canonicalize a search" (URL Pattern Standard #canonicalize-a-search): the query
// state's encoding, which adds "'" for a special URL.
Result<std::string> canonical_search(std::string_view value, SchemeKind kind) {
    return percent_encode(without_tab_or_newline(value), kind == SchemeKind::special
                                                             ? EncodeSet::special_query
                                                             : EncodeSet::query);
}

// "Canonicalize a hash" (URL Pattern Standard #canonicalize-a-hash): the fragment
// state's encoding.
Result<std::string> canonical_hash(std::string_view value) {
    return percent_encode(without_tab_or_newline(value), EncodeSet::fragment);
}

}  // namespace korvalun::url::pattern_detail
