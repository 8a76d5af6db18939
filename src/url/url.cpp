#include "url/url.h"

#include <algorithm>
#include <atomic>

namespace korvalun::url {

// "Special scheme" (URL Standard #special-scheme).
bool is_special_scheme(std::string_view scheme) {
    return std::ranges::any_of(special_schemes,
                               [&](const SpecialScheme& s) { return s.scheme == scheme; });
}

// "Default port" (URL Standard #default-port): null for "file" and for any
// scheme that is not special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const SpecialScheme& s : special_schemes) {
        if (s.scheme == scheme) {
            return s.default_port;
        }
    }
    return std::nullopt;
}

// "Is special" (URL Standard #is-special).
bool Url::is_special() const {
    return is_special_scheme(m_scheme);
}

// The href getter (URL Standard #dom-url-href): 4.5 "URL serializing", the
// "URL serializer" (URL Standard #concept-url-serializer) with exclude
// fragment false.
std::string Url::href() const {
    // Step 1.
    std::string out = m_scheme;
    out.push_back(':');
    // Step 2. The host is kept serialised (step 2.3).
    if (m_host) {
        out += "//";
        if (has_credentials()) {
            out += m_username;
            if (!m_password.empty()) {
                out.push_back(':');
                out += m_password;
            }
            out.push_back('@');
        }
        out += *m_host;
        if (m_port) {
            out.push_back(':');
            out += std::to_string(*m_port);
        }
    } else if (!m_opaque_path && m_path.size() > 1 && m_path[0].empty()) {
        // Step 3: without this, a path starting with an empty segment would read back as a
        // host ("web+demo:/.//not-a-host/").
        out += "/.";
    }
    // Step 4.
    out += pathname();
    // Step 5.
    if (m_query) {
        out.push_back('?');
        out += *m_query;
    }
    // Step 6.
    if (m_fragment) {
        out.push_back('#');
        out += *m_fragment;
    }
    return out;
}

// URL Standard #dom-url-protocol
std::string Url::protocol() const {
    return m_scheme + ":";
}

// The host getter (URL Standard #dom-url-host).
std::string Url::host() const {
    // Step 2.
    if (!m_host) {
        return "";
    }
    // Step 3.
    if (!m_port) {
        return *m_host;
    }
    // Step 4.
    return *m_host + ":" + std::to_string(*m_port);
}

// URL Standard #dom-url-hostname
std::string Url::hostname() const {
    return m_host.value_or("");
}

// URL Standard #dom-url-port
std::string Url::port() const {
    return m_port ? std::to_string(*m_port) : "";
}

// The pathname getter (URL Standard #dom-url-pathname): the "URL path
// serializer" (URL Standard #url-path-serializer).
std::string Url::pathname() const {
    // Step 1.
    if (m_opaque_path) {
        return m_opaque;
    }
    // Steps 2 to 4.
    std::string out;
    for (const std::string& segment : m_path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

// URL Standard #dom-url-search: "" for a null or empty query.
std::string Url::search() const {
    return (m_query && !m_query->empty()) ? "?" + *m_query : "";
}

// URL Standard #dom-url-hash: "" for a null or empty fragment.
std::string Url::hash() const {
    return (m_fragment && !m_fragment->empty()) ? "#" + *m_fragment : "";
}

// A tuple origin (HTML Standard #concept-origin-tuple).
// A URL's default port is already null; other callers get the same rule here.
Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
    Origin origin;
    if (port && port == default_port(scheme)) {
        port.reset();
    }
    origin.m_scheme = std::move(scheme);
    origin.m_host = std::move(host);
    origin.m_port = port;
    return origin;
}

// An opaque origin (HTML Standard #concept-origin-opaque):
// an internal value, here a number no other origin gets.
Origin Origin::opaque() {
    static std::atomic<std::uint64_t> next_id{1};
    Origin origin;
    origin.m_opaque_id = next_id.fetch_add(1, std::memory_order_relaxed);
    return origin;
}

// The HTML Standard's "ASCII serialization of an origin"
// (HTML Standard #ascii-serialisation-of-an-origin).
std::string Origin::serialize() const {
    // Step 1.
    if (is_opaque()) {
        return "null";
    }
    // Steps 2 to 4.
    std::string out = m_scheme + "://" + m_host;
    // Step 5.
    if (m_port) {
        out.push_back(':');
        out += std::to_string(*m_port);
    }
    return out;
}

// "Same origin" (HTML Standard #same-origin).
bool Origin::operator==(const Origin& other) const {
    if (is_opaque() || other.is_opaque()) {
        return m_opaque_id == other.m_opaque_id;
    }
    // Hosts are compared serialised: a domain can never serialise like an IP address (one
    // ending in a number is parsed as IPv4), and addresses serialise canonically.
    return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
}

// A URL's "origin" (4.7, URL Standard #concept-url-origin), by its scheme.
Origin origin_of(const Url& url) {
    const std::string& scheme = url.scheme();
    if (scheme == "blob") {
        // This program keeps no blob URL store, so there is no blob URL entry to ask. The
        // origin of the URL that the path holds, but only for http(s): a blob URL made from
        // any other inner URL gets a fresh opaque origin (which a file inner URL would have
        // had anyway).
        auto inner = Url::parse(url.pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return origin_of(*inner);
        }
        return Origin::opaque();
    }
    // "ftp", "http", "https", "ws", "wss": the tuple (scheme, host, port).
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
        scheme == "ftp") {
        return Origin::tuple(scheme, url.hostname(), url.port_number());
    }
    // "file" is left to the implementation, which the standard advises to make opaque when in
    // doubt; every other scheme gets a new opaque origin.
    return Origin::opaque();
}

}  // namespace korvalun::url
