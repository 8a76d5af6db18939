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

// A field name as a mail program reads it: percent-decoded, ASCII letters lowered, spaces
// around it dropped. "%41ttach" and " ATTACH" must not slip past the check.
std::string field_name(std::string_view field) {
    std::string name = url::percent_decode(field.substr(0, field.find('=')));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // A program that decodes the whole field before it splits it would stop at an encoded
    // "=", so the name ends there too.
    name.resize(std::min(name.find('='), name.size()));
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

bool names_a_local_file(std::string_view field) {
    constexpr std::array<std::string_view, 2> file_fields = {"attach", "attachment"};
    const std::string name = field_name(field);
    return std::ranges::find(file_fields, name) != file_fields.end();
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
        if (!names_a_local_file(field)) {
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
