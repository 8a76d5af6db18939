#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "external_links/external_links.h"
#include "url/text.h"

// When a launch may happen and what text it hands on; the checks of `open` build on these.
namespace korvalun::external_links {
namespace {

// The header fields a message needs; a mail link's other fields (attach, attachment and
// whatever a mail program may add to them) could reach the user's files or settings.
constexpr std::array<std::string_view, 6> message_fields = {"to",      "cc",   "bcc",
                                                            "subject", "body", "in-reply-to"};

// The name is compared as it stands, before any decoding: a name that needs decoding, or that
// carries a space or a line break, is no name a mail link writes, and a mail program that
// decodes or trims it first could read another field out of it.
bool is_message_field(std::string_view field) {
    const std::string_view name = field.substr(0, field.find('='));
    return std::ranges::any_of(message_fields, [&](std::string_view known) {
        return std::ranges::equal(name, known, [](char a, char b) {
            return url::ascii_lower(static_cast<unsigned char>(a)) == static_cast<char32_t>(b);
        });
    });
}

}  // namespace

bool LaunchBudget::take(std::int64_t now_us) {
    if (!m_since) {
        m_since = now_us;
    }
    if (now_us > *m_since) {
        const std::int64_t earned = (now_us - *m_since) / refill_us;
        if (m_left + earned >= burst) {
            m_left = burst;
            m_since = now_us;
        } else {
            m_left += static_cast<int>(earned);
            *m_since += earned * refill_us;
        }
    }
    if (m_left == 0) {
        return false;
    }
    --m_left;
    return true;
}

std::string handed_on_text(const url::Url& target) {
    std::string text = target.href();
    const std::optional<std::string>& query_field = target.query();
    if (target.scheme() != "mailto" || !query_field) {
        return text;
    }
    const std::string& query = *query_field;
    std::vector<std::string_view> kept;
    for (std::size_t start = 0; start <= query.size();) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string_view field = std::string_view(query).substr(start, end - start);
        if (is_message_field(field)) {
            kept.push_back(field);
        }
        start = end + 1;
    }
    if (kept.size() == static_cast<std::size_t>(std::ranges::count(query, '&')) + 1) {
        return text;
    }
    const std::optional<std::string>& fragment_field = target.fragment();
    const std::string fragment = fragment_field ? "#" + *fragment_field : "";
    std::string out = text.substr(0, text.size() - fragment.size() - query.size() - 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += i == 0 ? '?' : '&';
        out += kept[i];
    }
    return out + fragment;
}

}  // namespace korvalun::external_links
