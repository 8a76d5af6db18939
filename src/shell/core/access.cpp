/*
 * Decides whether a page's call to a command may go ahead, using denied and granted entries looked
 * up by command name. The entries are prepared beforehand: make_grant compiles a page condition
 * and the label patterns, and Glob::parse checks each pattern's syntax. The matcher then reads the
 * pattern text directly with few bounds checks, so it relies on that earlier check. Nothing here
 * keeps state between calls; a decision depends only on the list, the front-end address and the
 * request.
 */
#include "shell/core/access.h"

#include "shell/core/origin.h"

#include <algorithm>

namespace korvalun::shell {

namespace {

// Matches one character of a label against the glob element that starts at `pos` and moves
// `pos` past it. The text was checked by Glob::parse, so every set is closed.
bool element_matches(std::string_view glob, std::size_t& pos, char c) {
    if (glob[pos] == '?') {
        ++pos;
        return true;
    }
    // Steps over the backslash and its character together, then compares the second one, so "\*"
    // matches only a literal star.
    if (glob[pos] == '\\') {
        pos += 2;
        return glob[pos - 1] == c;
    }
    if (glob[pos] != '[') {
        return glob[pos++] == c;
    }
    ++pos;
    const bool negate = glob[pos] == '!' || glob[pos] == '^';
    if (negate) {
        ++pos;
    }
    bool found = false;
    bool first = true;
    // The first member is read even if it is "]", so "[]a]" matches "]" or "a". This must agree
    // with the scan in Glob::parse, or the loop could run past the text.
    while (first || glob[pos] != ']') {
        first = false;
        char low = glob[pos];
        if (low == '\\') {
            low = glob[++pos];
        }
        ++pos;
        char high = low;
        // A "-" right before the closing "]" is an ordinary member: "[a-c]" accepts "b", while
        // "[a-]" accepts only "a" and "-". A range with its ends reversed matches nothing.
        if (glob[pos] == '-' && pos + 1 < glob.size() && glob[pos + 1] != ']') {
            high = glob[pos + 1];
            if (high == '\\') {
                high = glob[pos + 2];
                ++pos;
            }
            pos += 2;
        }
        if (c >= low && c <= high) {
            found = true;
        }
    }
    ++pos;
    return found != negate;
}

bool glob_matches(std::string_view glob, std::size_t g, std::string_view label, std::size_t l) {
    // One "*" at a time is retried with a longer run; any earlier "*" never needs to be,
    // since every other element matches exactly one character.
    std::size_t star_g = std::string_view::npos;
    std::size_t star_l = 0;
    while (l < label.size() || g < glob.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star_g = ++g;
            star_l = l;
            continue;
        }
        if (g < glob.size() && l < label.size()) {
            std::size_t next = g;
            if (element_matches(glob, next, label[l])) {
                g = next;
                ++l;
                continue;
            }
        }
        // With "a*c" and "abcc", the first "c" matches too early and leaves one character over, so
        // the star takes one more and the last "c" fits. Once the star has swallowed the whole
        // label, no longer run is left to try.
        if (star_g == std::string_view::npos || star_l >= label.size()) {
            return false;
        }
        g = star_g;
        l = ++star_l;
    }
    return true;
}

bool condition_holds(const Grant& grant, const url::Url& front_end, const url::Url& page) {
    if (std::holds_alternative<OwnPage>(grant.page)) {
        return is_own_page(page, front_end);
    }
    return std::get<url::Pattern>(grant.page).matches(page);
}

bool any_matches(const std::vector<Glob>& globs, std::string_view label) {
    return std::ranges::any_of(globs, [&](const Glob& glob) { return glob.matches(label); });
}

// Either label list is enough, but an empty list matches nothing, so a grant with both lists empty
// never selects a call.
bool selected(const Grant& grant, const url::Url& front_end, const AccessRequest& request) {
    return condition_holds(grant, front_end, request.page) &&
           (any_matches(grant.windows, request.window) ||
            any_matches(grant.webviews, request.webview));
}

}  // namespace

Result<Glob> Glob::parse(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (++i == text.size()) {
                return fail("invalid glob \"" + std::string(text) + R"(": it ends in "\")");
            }
        } else if (text[i] == '[') {
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '!' || text[j] == '^')) {
                ++j;
            }
            // A "]" right after the opening is a member, not the end.
            bool first = true;
            while (j < text.size() && (first || text[j] != ']')) {
                first = false;
                // An escape is skipped as a pair so that "\]" does not close the set. A backslash
                // at the very end pushes j past the text, which the next check reports as
                // unclosed.
                j += text[j] == '\\' ? 2 : 1;
            }
            if (j >= text.size()) {
                return fail("invalid glob \"" + std::string(text) + R"(": "[" is not closed)");
            }
            i = j;
        }
    }
    Glob glob;
    glob.m_text = std::string(text);
    return glob;
}

bool Glob::matches(std::string_view label) const {
    return glob_matches(m_text, 0, label, 0);
}

Result<Grant> make_grant(std::variant<OwnPage, std::string_view> page,
                         const std::vector<std::string_view>& windows,
                         const std::vector<std::string_view>& webviews) {
    Grant grant;
    // For OwnPage nothing is assigned, because a new Grant already holds that first alternative of
    // the variant.
    if (const auto* text = std::get_if<std::string_view>(&page)) {
        auto pattern = TRY(url::Pattern::parse(*text));
        grant.page = std::move(pattern);
    }
    for (const auto* list : {&windows, &webviews}) {
        auto& target = list == &windows ? grant.windows : grant.webviews;
        for (const std::string_view text : *list) {
            auto glob = TRY(Glob::parse(text));
            target.push_back(std::move(glob));
        }
    }
    return grant;
}

bool is_own_page(const url::Url& page, const url::Url& front_end) {
    return is_hosted_origin(page, front_end);
}

bool allowed(const AccessList& list, const url::Url& front_end, const AccessRequest& request) {
    if (const auto denied = list.denied.find(request.command); denied != list.denied.end()) {
        for (const Grant& grant : denied->second) {
            // A denied entry is judged by its page alone; its window and webview patterns are not
            // consulted, and one match outweighs any grant.
            if (condition_holds(grant, front_end, request.page)) {
                return false;
            }
        }
    }
    const auto grants = list.allowed.find(request.command);
    // Refusal is the default: a command with no entry, or with an empty list of grants, is not
    // allowed.
    if (grants == list.allowed.end()) {
        return false;
    }
    return std::ranges::any_of(
        grants->second, [&](const Grant& grant) { return selected(grant, front_end, request); });
}

std::string refusal_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace korvalun::shell
