// The basic URL parser of the WHATWG URL Standard (4.4 "URL parsing",
// URL Standard #concept-basic-url-parser): a state machine over code points.
//
// Each state's case names the state and its anchor; each branch names the step of that state
// it implements. Validation errors that do not end the parse are not reported: nothing here
// reads them, so those steps have no code. The parser works on UTF-8 only, so the standard's
// "encoding" (which only the query state reads) is always UTF-8 and has no variable.
#include <cstdint>

#include "url/host.h"
#include "url/text.h"
#include "url/url.h"

namespace korvalun::url {

namespace {

// The standard's EOF code point: what c is once pointer has moved past either end of input.
constexpr char32_t kEof = 0xFFFFFFFF;

// "Windows drive letter" (URL Standard #windows-drive-letter): an ASCII alpha,
// then ":" or "|". The text is UTF-8, but both code points are ASCII, so two bytes are two
// code points.
bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
           (text[1] == ':' || text[1] == '|');
}

// "Normalized Windows drive letter": one whose second code point is ":"
// (URL Standard #normalized-windows-drive-letter).
bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

// Whether the code points of input from start to its end "start with a Windows drive letter"
// (URL Standard #start-with-a-windows-drive-letter): one that ends there or
// is followed by "/", "\", "?" or "#".
bool starts_with_windows_drive_letter(std::u32string_view input, std::size_t start) {
    if (start >= input.size() || input.size() - start < 2) {
        return false;
    }
    const char32_t first = input[start];
    const char32_t second = input[start + 1];
    if (!is_ascii_alpha(first) || (second != ':' && second != '|')) {
        return false;
    }
    if (input.size() - start == 2) {
        return true;
    }
    const char32_t third = input[start + 2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) !=
            ascii_lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// "Single-dot URL path segment" (URL Standard #single-dot-path-segment).
bool is_single_dot_segment(std::string_view segment) {
    return segment == "." || equals_ignoring_case(segment, "%2e");
}

// "Double-dot URL path segment" (URL Standard #double-dot-path-segment).
bool is_double_dot_segment(std::string_view segment) {
    return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
           equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

// The buffer holds UTF-8, but the authority state rewinds pointer by the buffer's length in
// code points: count the bytes that start one.
std::size_t code_point_count(std::string_view utf8) {
    std::size_t count = 0;
    for (const char ch : utf8) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

class UrlParser {
  public:
    using State = Url::State;

    static Result<void> run(std::u32string_view input, const Url* base, Url& url,
                            std::optional<State> state_override);

  private:
    // "Shorten a URL's path" (URL Standard #shorten-a-urls-path). Callers
    // never have an opaque path (step 1's assertion).
    static void shorten_path(Url& url) {
        // Step 3: a file URL keeps its lone drive letter, so "file:///C:/.." stays on C:.
        if (url.m_scheme == "file" && url.m_path.size() == 1 &&
            is_normalized_windows_drive_letter(url.m_path[0])) {
            return;
        }
        // Step 4: remove the last item, if any.
        if (!url.m_path.empty()) {
            url.m_path.pop_back();
        }
    }
};

// The basic URL parser from its step 4 on: the caller has trimmed input (steps 1 to 3).
// Wherever the standard says "return failure" this returns an error; a plain "return" (the
// setters' way of leaving the URL as it is) returns success.
Result<void> UrlParser::run(std::u32string_view input, const Url* base, Url& url,
                            std::optional<State> state_override) {
    // Steps 4 to 8: the state, buffer, flags and pointer.
    const bool overridden = state_override.has_value();
    State state = state_override.value_or(State::scheme_start);
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    const auto length = static_cast<std::ptrdiff_t>(input.size());
    std::ptrdiff_t pointer = 0;
    // c, and "remaining" as at(pointer + 1): pointer is signed because the standard lets it
    // step to just before the start ("decrease pointer by 1" on the first code point).
    const auto at = [&](std::ptrdiff_t i) -> char32_t {
        return (i >= 0 && i < length) ? input[static_cast<std::size_t>(i)] : kEof;
    };
    // "url is special" reads the scheme as it stands, which changes during the run.
    const auto special = [&] { return is_special_scheme(url.m_scheme); };
    const auto invalid = [](const char* why) { return fail(std::string("invalid URL: ") + why); };

    // Step 9: run the state machine once per code point, then once more for EOF.
    for (;;) {
        const char32_t c = at(pointer);
        switch (state) {
            // 4.4 "scheme start state" (URL Standard #scheme-start-state)
            case State::scheme_start:
                if (is_ascii_alpha(c)) {
                    // Step 1: an ASCII alpha starts the scheme.
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                    state = State::scheme;
                } else if (!overridden) {
                    // Step 2: no scheme; reread c in the no scheme state.
                    state = State::no_scheme;
                    --pointer;
                } else {
                    // Step 3.
                    return invalid("scheme must start with a letter");
                }
                break;

            // 4.4 "scheme state" (URL Standard #scheme-state)
            case State::scheme:
                if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                    // Step 1.
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                } else if (c == ':') {
                    // Step 2.
                    if (overridden) {
                        // Steps 2.1.1 and 2.1.2: the protocol setter cannot move a URL
                        // between special and non-special, whose hosts and paths differ.
                        if (is_special_scheme(url.m_scheme) != is_special_scheme(buffer)) {
                            return {};
                        }
                        // Step 2.1.3: a file URL has no credentials or port to keep.
                        if ((url.has_credentials() || url.m_port) && buffer == "file") {
                            return {};
                        }
                        // Step 2.1.4: "file:///x" has no host another scheme could take.
                        if (url.m_scheme == "file" && url.m_host && url.m_host->empty()) {
                            return {};
                        }
                    }
                    // Step 2.2.
                    url.m_scheme = buffer;
                    if (overridden) {
                        // Step 2.3: a port that is the new scheme's default is dropped.
                        if (url.m_port && url.m_port == default_port(url.m_scheme)) {
                            url.m_port.reset();
                        }
                        return {};
                    }
                    // Step 2.4.
                    buffer.clear();
                    if (url.m_scheme == "file") {
                        // Step 2.5.
                        state = State::file;
                    } else if (special() && base != nullptr && base->m_scheme == url.m_scheme) {
                        // Step 2.6: "http:foo" against an http base is relative to it.
                        state = State::special_relative_or_authority;
                    } else if (special()) {
                        // Step 2.7.
                        state = State::special_authority_slashes;
                    } else if (at(pointer + 1) == '/') {
                        // Step 2.8: remaining starts with "/".
                        state = State::path_or_authority;
                        ++pointer;
                    } else {
                        // Step 2.9: the path is opaque (set to the empty string).
                        url.m_opaque_path = true;
                        url.m_opaque.clear();
                        url.m_path.clear();
                        state = State::opaque_path;
                    }
                } else if (!overridden) {
                    // Step 3: not a scheme after all; start over from the first code point
                    // (-1 here, the loop's increment brings pointer to 0) as a relative
                    // reference.
                    buffer.clear();
                    state = State::no_scheme;
                    pointer = -1;
                } else {
                    // Step 4.
                    return invalid("scheme contains a forbidden code point");
                }
                break;

            // 4.4 "no scheme state" (URL Standard #no-scheme-state)
            case State::no_scheme:
                // Step 1: only a fragment can be resolved against a base with an opaque path.
                if (base == nullptr || (base->m_opaque_path && c != '#')) {
                    return invalid("relative URL without a usable base");
                }
                if (base->m_opaque_path && c == '#') {
                    // Step 2: the base with a new fragment.
                    url.m_scheme = base->m_scheme;
                    url.m_opaque_path = true;
                    url.m_opaque = base->m_opaque;
                    url.m_query = base->m_query;
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (base->m_scheme != "file") {
                    // Step 3.
                    state = State::relative;
                    --pointer;
                } else {
                    // Step 4.
                    state = State::file;
                    --pointer;
                }
                break;

            // 4.4 "special relative or authority state"
            // (URL Standard #special-relative-or-authority-state)
            case State::special_relative_or_authority:
                if (c == '/' && at(pointer + 1) == '/') {
                    // Step 1.
                    state = State::special_authority_ignore_slashes;
                    ++pointer;
                } else {
                    // Step 2.
                    state = State::relative;
                    --pointer;
                }
                break;

            // 4.4 "path or authority state" (URL Standard #path-or-authority-state)
            case State::path_or_authority:
                if (c == '/') {
                    // Step 1.
                    state = State::authority;
                } else {
                    // Step 2.
                    state = State::path;
                    --pointer;
                }
                break;

            // 4.4 "relative state" (URL Standard #relative-state). Only the
            // no scheme and special relative or authority states lead here, both with a base
            // whose scheme is not "file" (step 1's assertion).
            case State::relative:
                // Step 2.
                url.m_scheme = base->m_scheme;
                if (c == '/' || (special() && c == '\\')) {
                    // Steps 3 and 4.
                    state = State::relative_slash;
                } else {
                    // Step 5.1: everything but the fragment comes from the base.
                    url.m_username = base->m_username;
                    url.m_password = base->m_password;
                    url.m_host = base->m_host;
                    url.m_port = base->m_port;
                    url.m_path = base->m_path;
                    url.m_query = base->m_query;
                    if (c == '?') {
                        // Step 5.2.
                        url.m_query = "";
                        state = State::query;
                    } else if (c == '#') {
                        // Step 5.3.
                        url.m_fragment = "";
                        state = State::fragment;
                    } else if (c != kEof) {
                        // Step 5.4: a relative path replaces the base's last segment.
                        url.m_query.reset();
                        shorten_path(url);
                        state = State::path;
                        --pointer;
                    }
                }
                break;

            // 4.4 "relative slash state" (URL Standard #relative-slash-state)
            case State::relative_slash:
                if (special() && (c == '/' || c == '\\')) {
                    // Step 1.
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    // Step 2.
                    state = State::authority;
                } else {
                    // Step 3: an absolute path on the base's authority.
                    url.m_username = base->m_username;
                    url.m_password = base->m_password;
                    url.m_host = base->m_host;
                    url.m_port = base->m_port;
                    state = State::path;
                    --pointer;
                }
                break;

            // 4.4 "special authority slashes state"
            // (URL Standard #special-authority-slashes-state)
            case State::special_authority_slashes:
                // Both steps go on to the special authority ignore slashes state.
                state = State::special_authority_ignore_slashes;
                if (c == '/' && at(pointer + 1) == '/') {
                    // Step 1.
                    ++pointer;
                } else {
                    // Step 2.
                    --pointer;
                }
                break;

            // 4.4 "special authority ignore slashes state"
            // (URL Standard #special-authority-ignore-slashes-state)
            case State::special_authority_ignore_slashes:
                // Step 1; otherwise (step 2) the slash is skipped.
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --pointer;
                }
                break;

            // 4.4 "authority state" (URL Standard #authority-state)
            case State::authority:
                if (c == '@') {
                    // Step 1: what the buffer holds is userinfo. Step 1.2: a later "@"
                    // makes the earlier one part of it.
                    if (at_sign_seen) {
                        buffer.insert(0, "%40");
                    }
                    // Step 1.3.
                    at_sign_seen = true;
                    // Step 1.4: the first ":" splits user name from password.
                    for (const char ch : buffer) {
                        if (ch == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        // Steps 1.4.2 to 1.4.4. Byte-wise encoding equals code-point-wise
                        // encoding for UTF-8: every byte of a non-ASCII code point is in the
                        // userinfo set.
                        std::string& target = password_token_seen ? url.m_password : url.m_username;
                        target += percent_encode(std::string_view(&ch, 1), EncodeSet::userinfo);
                    }
                    // Step 1.5.
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special() && c == '\\')) {
                    // Step 2.1.
                    if (at_sign_seen && buffer.empty()) {
                        return invalid("credentials without a host");
                    }
                    // Step 2.2: rewind to the start of the host and parse it in the host
                    // state.
                    pointer -= static_cast<std::ptrdiff_t>(code_point_count(buffer)) + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    // Step 3.
                    append_utf8(buffer, c);
                }
                break;

            // 4.4 "host state" (URL Standard #host-state) and "hostname
            // state" (URL Standard #hostname-state), which share their steps.
            case State::host:
            case State::hostname:
                if (overridden && url.m_scheme == "file") {
                    // Step 1: a file URL's host setter takes the file host state's rules.
                    --pointer;
                    state = State::file_host;
                } else if (c == ':' && !inside_brackets) {
                    // Step 2: the host ends at a port. Step 2.1.
                    if (buffer.empty()) {
                        return invalid("missing host");
                    }
                    // Step 2.2: the hostname setter cannot set a port.
                    if (state_override == State::hostname) {
                        return invalid("a host name cannot carry a port");
                    }
                    // Steps 2.3 and 2.4.
                    auto host =
                        parse_host(buffer, special() ? HostKind::special : HostKind::opaque);
                    if (!host) {
                        return fail(host.error().message);
                    }
                    // Step 2.5.
                    url.m_host = std::move(*host);
                    buffer.clear();
                    state = State::port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special() && c == '\\')) {
                    // Step 3: the host ends with the authority.
                    --pointer;
                    // Step 3.1: a special URL needs a host.
                    if (special() && buffer.empty()) {
                        return invalid("missing host");
                    }
                    // Step 3.2: a setter cannot empty the host of a URL with credentials or
                    // a port, which would have nowhere to stand; the URL is left as it is.
                    if (overridden && buffer.empty() &&
                        (url.has_credentials() || url.m_port.has_value())) {
                        return {};
                    }
                    // Steps 3.3 and 3.4.
                    auto host =
                        parse_host(buffer, special() ? HostKind::special : HostKind::opaque);
                    if (!host) {
                        return fail(host.error().message);
                    }
                    // Step 3.5.
                    url.m_host = std::move(*host);
                    buffer.clear();
                    state = State::path_start;
                    // Step 3.6.
                    if (overridden) {
                        return {};
                    }
                } else {
                    // Step 4: a ":" inside "[...]" belongs to an IPv6 address.
                    if (c == '[') {
                        inside_brackets = true;
                    } else if (c == ']') {
                        inside_brackets = false;
                    }
                    append_utf8(buffer, c);
                }
                break;

            // 4.4 "port state" (URL Standard #port-state)
            case State::port:
                if (is_ascii_digit(c)) {
                    // Step 1.
                    buffer.push_back(static_cast<char>(c));
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special() && c == '\\') || overridden) {
                    // Step 2: the port ends; for a setter, at the first non-digit.
                    if (!buffer.empty()) {
                        // Steps 2.1.1 and 2.1.2: checked digit by digit, so that any number
                        // of digits cannot overflow.
                        std::uint32_t port = 0;
                        for (const char digit : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                            if (port > 65535) {
                                return invalid("port is out of range");
                            }
                        }
                        // Step 2.1.3: the scheme's default port is never kept.
                        if (default_port(url.m_scheme) == port) {
                            url.m_port.reset();
                        } else {
                            url.m_port = static_cast<std::uint16_t>(port);
                        }
                        // Step 2.1.4.
                        buffer.clear();
                        // Step 2.1.5.
                        if (overridden) {
                            return {};
                        }
                    }
                    // Step 2.2: a setter given no digits fails.
                    if (overridden) {
                        return invalid("port is not a number");
                    }
                    // Step 2.3.
                    state = State::path_start;
                    --pointer;
                } else {
                    // Step 3.
                    return invalid("port is not a number");
                }
                break;

            // 4.4 "file state" (URL Standard #file-state)
            case State::file:
                // Steps 1 and 2.
                url.m_scheme = "file";
                url.m_host = "";
                if (c == '/' || c == '\\') {
                    // Step 3.
                    state = State::file_slash;
                } else if (base != nullptr && base->m_scheme == "file") {
                    // Step 4: relative to a file base. Step 4.1.
                    url.m_host = base->m_host;
                    url.m_path = base->m_path;
                    url.m_query = base->m_query;
                    if (c == '?') {
                        // Step 4.2.
                        url.m_query = "";
                        state = State::query;
                    } else if (c == '#') {
                        // Step 4.3.
                        url.m_fragment = "";
                        state = State::fragment;
                    } else if (c != kEof) {
                        // Step 4.4. Step 4.4.1.
                        url.m_query.reset();
                        if (!starts_with_windows_drive_letter(input,
                                                              static_cast<std::size_t>(pointer))) {
                            // Step 4.4.2.
                            shorten_path(url);
                        } else {
                            // Step 4.4.3: a drive letter starts a path of its own.
                            url.m_path.clear();
                        }
                        // Step 4.4.4.
                        state = State::path;
                        --pointer;
                    }
                } else {
                    // Step 5.
                    state = State::path;
                    --pointer;
                }
                break;

            // 4.4 "file slash state" (URL Standard #file-slash-state)
            case State::file_slash:
                if (c == '/' || c == '\\') {
                    // Step 1.
                    state = State::file_host;
                } else {
                    // Step 2.1: "/x" against a file base keeps its host and its drive letter.
                    if (base != nullptr && base->m_scheme == "file") {
                        // Step 2.1.1.
                        url.m_host = base->m_host;
                        // Step 2.1.2.
                        if (!starts_with_windows_drive_letter(input,
                                                              static_cast<std::size_t>(pointer)) &&
                            !base->m_path.empty() &&
                            is_normalized_windows_drive_letter(base->m_path[0])) {
                            url.m_path.push_back(base->m_path[0]);
                        }
                    }
                    // Step 2.2.
                    state = State::path;
                    --pointer;
                }
                break;

            // 4.4 "file host state" (URL Standard #file-host-state)
            case State::file_host:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    // Step 1.
                    --pointer;
                    if (!overridden && is_windows_drive_letter(buffer)) {
                        // Step 1.1: "file://C:/" names a drive, not a host; the buffer
                        // becomes the first path segment.
                        state = State::path;
                    } else if (buffer.empty()) {
                        // Step 1.2.
                        url.m_host = "";
                        if (overridden) {
                            return {};
                        }
                        state = State::path_start;
                    } else {
                        // Step 1.3. Steps 1.3.1 and 1.3.2: file hosts are parsed as special.
                        auto host = parse_host(buffer, HostKind::special);
                        if (!host) {
                            return fail(host.error().message);
                        }
                        // Step 1.3.3: "localhost" is the empty host.
                        if (*host == "localhost") {
                            host->clear();
                        }
                        // Step 1.3.4.
                        url.m_host = std::move(*host);
                        // Step 1.3.5.
                        if (overridden) {
                            return {};
                        }
                        // Step 1.3.6.
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    // Step 2.
                    append_utf8(buffer, c);
                }
                break;

            // 4.4 "path start state" (URL Standard #path-start-state)
            case State::path_start:
                if (special()) {
                    // Step 1: a special URL's path always starts with a slash, written or
                    // not.
                    state = State::path;
                    if (c != '/' && c != '\\') {
                        --pointer;
                    }
                } else if (!overridden && c == '?') {
                    // Step 2.
                    url.m_query = "";
                    state = State::query;
                } else if (!overridden && c == '#') {
                    // Step 3.
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    // Step 4.
                    state = State::path;
                    if (c != '/') {
                        --pointer;
                    }
                } else if (overridden && !url.m_host) {
                    // Step 5: the pathname setter given "" on a URL without a host leaves a
                    // path of one empty segment.
                    url.m_path.emplace_back();
                }
                break;

            // 4.4 "path state" (URL Standard #path-state)
            case State::path: {
                const bool slash = c == '/' || (special() && c == '\\');
                if (c == kEof || slash || (!overridden && (c == '?' || c == '#'))) {
                    // Step 1: a segment ends.
                    if (is_double_dot_segment(buffer)) {
                        // Step 1.2: ".." removes the last segment; at the end of the path it
                        // leaves an empty one, so "/a/.." is "/".
                        shorten_path(url);
                        if (!slash) {
                            url.m_path.emplace_back();
                        }
                    } else if (is_single_dot_segment(buffer) && !slash) {
                        // Step 1.3: a final "." leaves an empty segment.
                        url.m_path.emplace_back();
                    } else if (!is_single_dot_segment(buffer)) {
                        // Step 1.4.1: a file URL's first segment "C|" is the drive "C:".
                        if (url.m_scheme == "file" && url.m_path.empty() &&
                            is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        // Step 1.4.2.
                        url.m_path.push_back(buffer);
                    }
                    // Step 1.5.
                    buffer.clear();
                    if (c == '?') {
                        // Step 1.6.
                        url.m_query = "";
                        state = State::query;
                    } else if (c == '#') {
                        // Step 1.7.
                        url.m_fragment = "";
                        state = State::fragment;
                    }
                } else {
                    // Step 2.3.
                    percent_encode(buffer, c, EncodeSet::path);
                }
                break;
            }

            // 4.4 "opaque path state" (its anchor keeps the state's former name,
            // URL Standard #cannot-be-a-base-url-path-state)
            case State::opaque_path:
                if (c == '?') {
                    // Step 1.
                    url.m_query = "";
                    state = State::query;
                } else if (c == '#') {
                    // Step 2.
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (c == ' ') {
                    // Step 3: a space just before "?" or "#" is encoded: left bare, it would
                    // be stripped as trailing space when the query or fragment is removed
                    // and the URL parsed again.
                    const char32_t next = at(pointer + 1);
                    url.m_opaque += (next == '?' || next == '#') ? "%20" : " ";
                } else if (c != kEof) {
                    // Step 4.3.
                    percent_encode(url.m_opaque, c, EncodeSet::c0_control);
                }
                break;

            // 4.4 "query state" (URL Standard #query-state). The standard
            // buffers the query to encode it at the end in a legacy encoding (steps 1 and
            // 2); in UTF-8 each code point encodes alone, so it is encoded as it comes.
            case State::query:
                // The search setter sets the query to "" before it runs this state; the
                // override does that here.
                if (!url.m_query) {
                    url.m_query = "";
                }
                if (!overridden && c == '#') {
                    // Step 2.4.
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    // Steps 2.1, 2.2 and 3.3: special URLs also encode "'".
                    percent_encode(*url.m_query, c,
                                   special() ? EncodeSet::special_query : EncodeSet::query);
                }
                break;

            // 4.4 "fragment state" (URL Standard #fragment-state)
            case State::fragment:
                // As in the query state, for the hash setter.
                if (!url.m_fragment) {
                    url.m_fragment = "";
                }
                if (c != kEof) {
                    // Step 1.3.
                    percent_encode(*url.m_fragment, c, EncodeSet::fragment);
                }
                break;
        }
        if (pointer >= length) {
            break;
        }
        ++pointer;
    }
    // Step 10.
    return {};
}

namespace {

// "C0 control or space" (Infra Standard #c0-control-or-space).
bool is_c0_control_or_space(char32_t c) {
    return c <= 0x20;
}
// "ASCII tab or newline" (Infra Standard #ascii-tab-or-newline).
bool is_tab_or_newline(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r';
}

std::u32string remove_tabs_and_newlines(std::u32string_view input) {
    std::u32string out;
    out.reserve(input.size());
    for (const char32_t c : input) {
        if (!is_tab_or_newline(c)) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// The basic URL parser with neither url nor state override given. Bytes come in, so they are
// decoded first; the standard's input is already a string.
Result<Url> Url::parse(std::string_view input, const Url* base) {
    const std::u32string decoded = decode_utf8(input);
    std::u32string_view view = decoded;
    // Basic URL parser step 1.3: trim leading and trailing C0 controls and spaces.
    while (!view.empty() && is_c0_control_or_space(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && is_c0_control_or_space(view.back())) {
        view.remove_suffix(1);
    }
    Url url;
    // Step 3: remove every ASCII tab or newline.
    auto result = UrlParser::run(remove_tabs_and_newlines(view), base, url, std::nullopt);
    if (!result) {
        return fail(result.error().message);
    }
    return url;
}

// The basic URL parser with url and state override given: step 1 (the trimming) does not
// apply, step 3 does.
Result<void> Url::parse_with_override(std::string_view input, State state_override) {
    // These states resolve against a base URL, which an override never has.
    if (state_override == State::no_scheme || state_override == State::relative ||
        state_override == State::relative_slash ||
        state_override == State::special_relative_or_authority) {
        return fail("this parser state cannot be used as an override");
    }
    return UrlParser::run(remove_tabs_and_newlines(decode_utf8(input)), nullptr, *this,
                          state_override);
}

}  // namespace korvalun::url
