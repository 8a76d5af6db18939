/*
 * Works on slash-separated paths as plain text, without touching the file system, so links are not
 * followed and nothing needs to exist. join and resolve put their parts together and leave the
 * cleaning to normalize; dirname, basename and extname cut the text as given, dropping trailing
 * slashes first.
 */
#include "shell/stdapi/path_ops.h"

#include <ranges>
#include <vector>

namespace korvalun::shell::stdapi::path_ops {

namespace {

// Keeps the last character, so "///" becomes "/" and the root is never lost.
std::string_view strip_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

}  // namespace

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// Keeps a trailing slash: "/a/../../b/" gives "/b/".
std::string normalize(std::string_view path) {
    if (path.empty())
        return ".";
    bool absolute = is_absolute(path);
    bool trailing = path.back() == '/';
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    // Reaching pos == size is fine: it yields an empty part, which is skipped, and the next pos
    // ends the loop.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." cancels a named part before it. With none left it is dropped at the root but
            // kept in a relative path, so "../../a" stays whole.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    // Parts that cancel out, as in "a/..", leave nothing, and an empty result would not name the
    // current directory.
    if (out.empty())
        return ".";
    if (trailing && out.back() != '/')
        out += '/';
    return out;
}

// A later absolute part does not restart the path: "/a" and "/b" give "/a/b", where resolve gives
// "/b".
std::string join(std::span<const std::string> parts) {
    std::string joined;
    for (const std::string& p : parts) {
        if (p.empty())
            continue;
        if (!joined.empty())
            joined += '/';
        joined += p;
    }
    return normalize(joined);
}

// "/a", "b", "../c" gives "/a/c". With no absolute part there is nothing to start from, and the
// result is empty.
std::optional<std::string> resolve(std::span<const std::string> parts) {
    // From the last part back to the nearest absolute one, each put in front of the rest.
    std::string joined;
    for (const std::string& part : std::views::reverse(parts)) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined.insert(0, 1, '/');
        joined.insert(0, part);
        if (is_absolute(part))
            return std::string(strip_trailing_slashes(normalize(joined)));
    }
    return std::nullopt;
}

std::string dirname(std::string_view path) {
    if (path.empty())
        return ".";
    path = strip_trailing_slashes(path);
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    path = strip_trailing_slashes(path.substr(0, slash));
    // Nothing before the slash means the parent is the root, as for "/a".
    return path.empty() ? "/" : std::string(path);
}

std::string basename(std::string_view path, std::string_view suffix) {
    path = strip_trailing_slashes(path);
    if (path == "/")
        return "";
    std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    // A name equal to the suffix is kept whole, so the result does not become empty.
    if (!suffix.empty() && path.size() > suffix.size() && path.ends_with(suffix)) {
        path.remove_suffix(suffix.size());
    }
    return std::string(path);
}

std::string extname(std::string_view path) {
    std::string base = basename(path);
    std::size_t dot = base.rfind('.');
    // A leading dot marks no extension, so ".profile" gives "". ".." needs its own test because
    // its last dot is at index 1.
    if (dot == std::string::npos || dot == 0 || base == "..")
        return "";
    return base.substr(dot);
}

}  // namespace korvalun::shell::stdapi::path_ops
