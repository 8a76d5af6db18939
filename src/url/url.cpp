#include "url/url.h"

#include <atomic>

namespace korvalun::url {

bool is_special_scheme(std::string_view scheme) {
    for (const SpecialScheme& s : special_schemes) {
        if (s.scheme == scheme) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const SpecialScheme& s : special_schemes) {
        if (s.scheme == scheme) {
            return s.default_port;
        }
    }
    return std::nullopt;
}

bool Url::is_special() const {
    return is_special_scheme(m_scheme);
}

std::string Url::href() const {
    std::string out = m_scheme;
    out.push_back(':');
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
        // Without this, a path starting with an empty segment would read back as a host.
        out += "/.";
    }
    out += pathname();
    if (m_query) {
        out.push_back('?');
        out += *m_query;
    }
    if (m_fragment) {
        out.push_back('#');
        out += *m_fragment;
    }
    return out;
}

std::string Url::protocol() const {
    return m_scheme + ":";
}

std::string Url::host() const {
    if (!m_host) {
        return "";
    }
    if (!m_port) {
        return *m_host;
    }
    return *m_host + ":" + std::to_string(*m_port);
}

std::string Url::hostname() const {
    return m_host.value_or("");
}

std::string Url::port() const {
    return m_port ? std::to_string(*m_port) : "";
}

std::string Url::pathname() const {
    if (m_opaque_path) {
        return m_opaque;
    }
    std::string out;
    for (const std::string& segment : m_path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string Url::search() const {
    return (m_query && !m_query->empty()) ? "?" + *m_query : "";
}

std::string Url::hash() const {
    return (m_fragment && !m_fragment->empty()) ? "#" + *m_fragment : "";
}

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

Origin Origin::opaque() {
    static std::atomic<std::uint64_t> next_id{1};
    Origin origin;
    origin.m_opaque_id = next_id.fetch_add(1, std::memory_order_relaxed);
    return origin;
}

std::string Origin::serialize() const {
    if (is_opaque()) {
        return "null";
    }
    std::string out = m_scheme + "://" + m_host;
    if (m_port) {
        out.push_back(':');
        out += std::to_string(*m_port);
    }
    return out;
}

bool Origin::operator==(const Origin& other) const {
    if (is_opaque() || other.is_opaque()) {
        return m_opaque_id == other.m_opaque_id;
    }
    // Hosts are compared serialised: a domain can never serialise like an IP address (one
    // ending in a number is parsed as IPv4), and addresses serialise canonically.
    return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
}

Origin origin_of(const Url& url) {
    const std::string& scheme = url.scheme();
    if (scheme == "blob") {
        // The origin of the URL that the path holds, but only for http(s): a blob URL made
        // from any other inner URL gets a fresh opaque origin.
        auto inner = Url::parse(url.pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return origin_of(*inner);
        }
        return Origin::opaque();
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
        scheme == "ftp") {
        return Origin::tuple(scheme, url.hostname(), url.port_number());
    }
    return Origin::opaque();
}

}  // namespace korvalun::url
