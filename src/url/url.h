#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/error.h"

// The WHATWG URL Standard's URL record, parser, serializer and origin.
namespace korvalun::url {

// A parsed, normalised URL. Only parse_with_override changes a record; the getters return what the
// standard's API getters (the URL class in a browser) return.
class Url {
  public:
    // The basic URL parser with no state override. Any byte string is accepted as input;
    // a failure is an error value, never a crash.
    [[nodiscard]] static Result<Url> parse(std::string_view input, const Url* base = nullptr);

    // API getters, as `new URL(...)` exposes them.
    [[nodiscard]] std::string href() const;      // the serialisation
    [[nodiscard]] std::string protocol() const;  // scheme followed by ':'
    [[nodiscard]] const std::string& username() const { return m_username; }
    [[nodiscard]] const std::string& password() const { return m_password; }
    [[nodiscard]] std::string host() const;      // host, with ":port" when a port is set
    [[nodiscard]] std::string hostname() const;  // serialised host, "" for none
    [[nodiscard]] std::string port() const;      // "" for no port (the default port is never kept)
    [[nodiscard]] std::string pathname() const;  // path serialised (opaque path as is)
    [[nodiscard]] std::string search() const;    // "" or "?" followed by the query
    [[nodiscard]] std::string hash() const;      // "" or "#" followed by the fragment

    // Record fields.
    [[nodiscard]] const std::string& scheme() const { return m_scheme; }  // lower case, no ':'
    [[nodiscard]] bool has_host() const { return m_host.has_value(); }
    [[nodiscard]] std::optional<std::uint16_t> port_number() const { return m_port; }
    [[nodiscard]] const std::optional<std::string>& query() const { return m_query; }
    [[nodiscard]] const std::optional<std::string>& fragment() const { return m_fragment; }
    [[nodiscard]] bool has_opaque_path() const { return m_opaque_path; }
    [[nodiscard]] bool is_special() const;
    // "Includes credentials" (URL Standard #include-credentials): the user name
    // or the password is not empty.
    [[nodiscard]] bool has_credentials() const {
        return !m_username.empty() || !m_password.empty();
    }

    bool operator==(const Url& other) const { return href() == other.href(); }

    // The states of the basic URL parser (URL Standard #concept-basic-url-parser),
    // each named as the standard names it ("scheme start state" is scheme_start). Those that
    // need no base URL can be given as a state override.
    enum class State {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        hostname,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };

    // Runs the basic URL parser over input on this record, starting in (and limited to) the
    // given state: what the URL setters and URL pattern canonicalisation build on. Only ASCII
    // tab and newline are removed from input first. On failure the record may be partly
    // changed; callers work on a copy. A default-constructed Url is the empty record.
    [[nodiscard]] Result<void> parse_with_override(std::string_view input, State state_override);

    // The path as a list of segments (empty for an opaque path).
    [[nodiscard]] const std::vector<std::string>& path_segments() const { return m_path; }

  private:
    friend class UrlParser;
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<std::string> m_host;  // serialised host ("" is the empty host)
    std::optional<std::uint16_t> m_port;
    std::vector<std::string> m_path;  // path segments, percent-encoded
    std::string m_opaque;             // the opaque path text when m_opaque_path
    bool m_opaque_path = false;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// An origin: a (scheme, host, port) tuple, or opaque. Each opaque origin is unique: it equals
// itself (a copy of it) and nothing else.
class Origin {
  public:
    [[nodiscard]] static Origin tuple(std::string scheme, std::string host,
                                      std::optional<std::uint16_t> port);
    [[nodiscard]] static Origin opaque();

    [[nodiscard]] bool is_opaque() const { return m_opaque_id != 0; }
    [[nodiscard]] const std::string& scheme() const { return m_scheme; }
    [[nodiscard]] const std::string& host() const { return m_host; }  // serialised host
    [[nodiscard]] std::optional<std::uint16_t> port() const { return m_port; }
    // The ASCII serialisation: "null" when opaque, otherwise scheme "://" host and ":port"
    // when the port is not the scheme's default.
    [[nodiscard]] std::string serialize() const;

    bool operator==(const Origin& other) const;

  private:
    std::uint64_t m_opaque_id = 0;
    std::string m_scheme;
    std::string m_host;
    std::optional<std::uint16_t> m_port;  // null when it is the default port
};

// The origin of a URL as the standard defines it, including the blob rule.
[[nodiscard]] Origin origin_of(const Url& url);

// The special schemes and their default ports (URL Standard #special-scheme): the
// one table that the parser and the pattern matcher both read.
struct SpecialScheme {
    std::string_view scheme;
    std::optional<std::uint16_t> default_port;
};
inline constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

[[nodiscard]] bool is_special_scheme(std::string_view scheme);

// The default port of a special scheme, if it has one.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace korvalun::url
