// The basic URL parser of the WHATWG URL Standard: a state machine over code points.
#include <cstdint>

#include "url/host.h"
#include "url/text.h"
#include "url/url.h"

namespace korvalun::url {

namespace {

constexpr char32_t kEof = 0xFFFFFFFF;

// Two code points: an ASCII letter, then ":" or "|".
bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
           (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

// Whether the code points from position start on begin with a Windows drive letter that
// ends there or is followed by "/", "\", "?" or "#".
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

bool is_single_dot_segment(std::string_view segment) {
    return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
    return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
           equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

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
    static void shorten_path(Url& url) {
        if (url.m_scheme == "file" && url.m_path.size() == 1 &&
            is_normalized_windows_drive_letter(url.m_path[0])) {
            return;
        }
        if (!url.m_path.empty()) {
            url.m_path.pop_back();
        }
    }
};

Result<void> UrlParser::run(std::u32string_view input, const Url* base, Url& url,
                            std::optional<State> state_override) {
    const bool overridden = state_override.has_value();
    State state = state_override.value_or(State::scheme_start);
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    const auto length = static_cast<std::ptrdiff_t>(input.size());
    std::ptrdiff_t pointer = 0;
    const auto at = [&](std::ptrdiff_t i) -> char32_t {
        return (i >= 0 && i < length) ? input[static_cast<std::size_t>(i)] : kEof;
    };
    const auto special = [&] { return is_special_scheme(url.m_scheme); };
    const auto invalid = [](const char* why) { return fail(std::string("invalid URL: ") + why); };

    for (;;) {
        const char32_t c = at(pointer);
        switch (state) {
            case State::scheme_start:
                if (is_ascii_alpha(c)) {
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                    state = State::scheme;
                } else if (!overridden) {
                    state = State::no_scheme;
                    --pointer;
                } else {
                    return invalid("scheme must start with a letter");
                }
                break;

            case State::scheme:
                if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                } else if (c == ':') {
                    if (overridden) {
                        if (is_special_scheme(url.m_scheme) != is_special_scheme(buffer)) {
                            return {};
                        }
                        if ((url.has_credentials() || url.m_port) && buffer == "file") {
                            return {};
                        }
                        if (url.m_scheme == "file" && url.m_host && url.m_host->empty()) {
                            return {};
                        }
                    }
                    url.m_scheme = buffer;
                    if (overridden) {
                        if (url.m_port && url.m_port == default_port(url.m_scheme)) {
                            url.m_port.reset();
                        }
                        return {};
                    }
                    buffer.clear();
                    if (url.m_scheme == "file") {
                        state = State::file;
                    } else if (special() && base != nullptr && base->m_scheme == url.m_scheme) {
                        state = State::special_relative_or_authority;
                    } else if (special()) {
                        state = State::special_authority_slashes;
                    } else if (at(pointer + 1) == '/') {
                        state = State::path_or_authority;
                        ++pointer;
                    } else {
                        url.m_opaque_path = true;
                        url.m_opaque.clear();
                        url.m_path.clear();
                        state = State::opaque_path;
                    }
                } else if (!overridden) {
                    // Not a scheme after all: start over as a relative reference.
                    buffer.clear();
                    state = State::no_scheme;
                    pointer = -1;
                } else {
                    return invalid("scheme contains a forbidden code point");
                }
                break;

            case State::no_scheme:
                if (base == nullptr || (base->m_opaque_path && c != '#')) {
                    return invalid("relative URL without a usable base");
                }
                if (base->m_opaque_path && c == '#') {
                    url.m_scheme = base->m_scheme;
                    url.m_opaque_path = true;
                    url.m_opaque = base->m_opaque;
                    url.m_query = base->m_query;
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (base->m_scheme != "file") {
                    state = State::relative;
                    --pointer;
                } else {
                    state = State::file;
                    --pointer;
                }
                break;

            case State::special_relative_or_authority:
                if (c == '/' && at(pointer + 1) == '/') {
                    state = State::special_authority_ignore_slashes;
                    ++pointer;
                } else {
                    state = State::relative;
                    --pointer;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state = State::authority;
                } else {
                    state = State::path;
                    --pointer;
                }
                break;

            case State::relative:
                url.m_scheme = base->m_scheme;
                if (c == '/' || (special() && c == '\\')) {
                    state = State::relative_slash;
                } else {
                    url.m_username = base->m_username;
                    url.m_password = base->m_password;
                    url.m_host = base->m_host;
                    url.m_port = base->m_port;
                    url.m_path = base->m_path;
                    url.m_query = base->m_query;
                    if (c == '?') {
                        url.m_query = "";
                        state = State::query;
                    } else if (c == '#') {
                        url.m_fragment = "";
                        state = State::fragment;
                    } else if (c != kEof) {
                        url.m_query.reset();
                        shorten_path(url);
                        state = State::path;
                        --pointer;
                    }
                }
                break;

            case State::relative_slash:
                if (special() && (c == '/' || c == '\\')) {
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = State::authority;
                } else {
                    url.m_username = base->m_username;
                    url.m_password = base->m_password;
                    url.m_host = base->m_host;
                    url.m_port = base->m_port;
                    state = State::path;
                    --pointer;
                }
                break;

            case State::special_authority_slashes:
                state = State::special_authority_ignore_slashes;
                if (c == '/' && at(pointer + 1) == '/') {
                    ++pointer;
                } else {
                    --pointer;
                }
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --pointer;
                }
                break;

            case State::authority:
                if (c == '@') {
                    if (at_sign_seen) {
                        buffer.insert(0, "%40");
                    }
                    at_sign_seen = true;
                    for (const char ch : buffer) {
                        if (ch == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        // Byte-wise encoding equals code-point-wise encoding for UTF-8.
                        std::string& target = password_token_seen ? url.m_password : url.m_username;
                        target += percent_encode(std::string_view(&ch, 1), EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special() && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) {
                        return invalid("credentials without a host");
                    }
                    pointer -= static_cast<std::ptrdiff_t>(code_point_count(buffer)) + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    append_utf8(buffer, c);
                }
                break;

            case State::host:
            case State::hostname:
                if (overridden && url.m_scheme == "file") {
                    --pointer;
                    state = State::file_host;
                } else if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) {
                        return invalid("missing host");
                    }
                    if (state_override == State::hostname) {
                        return invalid("a host name cannot carry a port");
                    }
                    auto host =
                        parse_host(buffer, special() ? HostKind::special : HostKind::opaque);
                    if (!host) {
                        return fail(host.error().message);
                    }
                    url.m_host = std::move(*host);
                    buffer.clear();
                    state = State::port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special() && c == '\\')) {
                    --pointer;
                    if (special() && buffer.empty()) {
                        return invalid("missing host");
                    }
                    if (overridden && buffer.empty() &&
                        (url.has_credentials() || url.m_port.has_value())) {
                        return {};
                    }
                    auto host =
                        parse_host(buffer, special() ? HostKind::special : HostKind::opaque);
                    if (!host) {
                        return fail(host.error().message);
                    }
                    url.m_host = std::move(*host);
                    buffer.clear();
                    state = State::path_start;
                    if (overridden) {
                        return {};
                    }
                } else {
                    if (c == '[') {
                        inside_brackets = true;
                    } else if (c == ']') {
                        inside_brackets = false;
                    }
                    append_utf8(buffer, c);
                }
                break;

            case State::port:
                if (is_ascii_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special() && c == '\\') || overridden) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (const char digit : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                            if (port > 65535) {
                                return invalid("port is out of range");
                            }
                        }
                        if (default_port(url.m_scheme) == port) {
                            url.m_port.reset();
                        } else {
                            url.m_port = static_cast<std::uint16_t>(port);
                        }
                        buffer.clear();
                        if (overridden) {
                            return {};
                        }
                    }
                    if (overridden) {
                        return invalid("port is not a number");
                    }
                    state = State::path_start;
                    --pointer;
                } else {
                    return invalid("port is not a number");
                }
                break;

            case State::file:
                url.m_scheme = "file";
                url.m_host = "";
                if (c == '/' || c == '\\') {
                    state = State::file_slash;
                } else if (base != nullptr && base->m_scheme == "file") {
                    url.m_host = base->m_host;
                    url.m_path = base->m_path;
                    url.m_query = base->m_query;
                    if (c == '?') {
                        url.m_query = "";
                        state = State::query;
                    } else if (c == '#') {
                        url.m_fragment = "";
                        state = State::fragment;
                    } else if (c != kEof) {
                        url.m_query.reset();
                        if (!starts_with_windows_drive_letter(input,
                                                              static_cast<std::size_t>(pointer))) {
                            shorten_path(url);
                        } else {
                            url.m_path.clear();
                        }
                        state = State::path;
                        --pointer;
                    }
                } else {
                    state = State::path;
                    --pointer;
                }
                break;

            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state = State::file_host;
                } else {
                    if (base != nullptr && base->m_scheme == "file") {
                        url.m_host = base->m_host;
                        if (!starts_with_windows_drive_letter(input,
                                                              static_cast<std::size_t>(pointer)) &&
                            !base->m_path.empty() &&
                            is_normalized_windows_drive_letter(base->m_path[0])) {
                            url.m_path.push_back(base->m_path[0]);
                        }
                    }
                    state = State::path;
                    --pointer;
                }
                break;

            case State::file_host:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer;
                    if (!overridden && is_windows_drive_letter(buffer)) {
                        // "file://C:/" names a drive, not a host; the buffer becomes the
                        // first path segment.
                        state = State::path;
                    } else if (buffer.empty()) {
                        url.m_host = "";
                        if (overridden) {
                            return {};
                        }
                        state = State::path_start;
                    } else {
                        auto host = parse_host(buffer, HostKind::special);
                        if (!host) {
                            return fail(host.error().message);
                        }
                        if (*host == "localhost") {
                            host->clear();
                        }
                        url.m_host = std::move(*host);
                        if (overridden) {
                            return {};
                        }
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    append_utf8(buffer, c);
                }
                break;

            case State::path_start:
                if (special()) {
                    state = State::path;
                    if (c != '/' && c != '\\') {
                        --pointer;
                    }
                } else if (!overridden && c == '?') {
                    url.m_query = "";
                    state = State::query;
                } else if (!overridden && c == '#') {
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    state = State::path;
                    if (c != '/') {
                        --pointer;
                    }
                } else if (overridden && !url.m_host) {
                    url.m_path.emplace_back();
                }
                break;

            case State::path: {
                const bool slash = c == '/' || (special() && c == '\\');
                if (c == kEof || slash || (!overridden && (c == '?' || c == '#'))) {
                    if (is_double_dot_segment(buffer)) {
                        shorten_path(url);
                        if (!slash) {
                            url.m_path.emplace_back();
                        }
                    } else if (is_single_dot_segment(buffer) && !slash) {
                        url.m_path.emplace_back();
                    } else if (!is_single_dot_segment(buffer)) {
                        if (url.m_scheme == "file" && url.m_path.empty() &&
                            is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        url.m_path.push_back(buffer);
                    }
                    buffer.clear();
                    if (c == '?') {
                        url.m_query = "";
                        state = State::query;
                    } else if (c == '#') {
                        url.m_fragment = "";
                        state = State::fragment;
                    }
                } else {
                    percent_encode(buffer, c, EncodeSet::path);
                }
                break;
            }

            case State::opaque_path:
                if (c == '?') {
                    url.m_query = "";
                    state = State::query;
                } else if (c == '#') {
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (c == ' ') {
                    // A space just before "?" or "#" is encoded: left bare, it would be
                    // stripped as trailing space when the query or fragment is removed and
                    // the URL parsed again.
                    const char32_t next = at(pointer + 1);
                    url.m_opaque += (next == '?' || next == '#') ? "%20" : " ";
                } else if (c != kEof) {
                    percent_encode(url.m_opaque, c, EncodeSet::c0_control);
                }
                break;

            case State::query:
                if (!url.m_query) {
                    url.m_query = "";
                }
                if (!overridden && c == '#') {
                    url.m_fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    percent_encode(*url.m_query, c,
                                   special() ? EncodeSet::special_query : EncodeSet::query);
                }
                break;

            case State::fragment:
                if (!url.m_fragment) {
                    url.m_fragment = "";
                }
                if (c != kEof) {
                    percent_encode(*url.m_fragment, c, EncodeSet::fragment);
                }
                break;
        }
        if (pointer >= length) {
            break;
        }
        ++pointer;
    }
    return {};
}

namespace {

bool is_c0_control_or_space(char32_t c) {
    return c <= 0x20;
}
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

Result<Url> Url::parse(std::string_view input, const Url* base) {
    const std::u32string decoded = decode_utf8(input);
    std::u32string_view view = decoded;
    while (!view.empty() && is_c0_control_or_space(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && is_c0_control_or_space(view.back())) {
        view.remove_suffix(1);
    }
    Url url;
    auto result = UrlParser::run(remove_tabs_and_newlines(view), base, url, std::nullopt);
    if (!result) {
        return fail(result.error().message);
    }
    return url;
}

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
