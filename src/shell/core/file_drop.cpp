/*
 * Chooses who handles a drag onto the window and sorts a dropped URI list into local paths and
 * links. The two entry points are independent: decide_drop weighs three plain facts, while
 * parse_drop_list walks the text line by line and hands each file: address to local_path. Nothing
 * is kept between calls, and no path is opened or looked up on disk.
 */
#include "shell/core/file_drop.h"

#include "url/text.h"
#include "url/url.h"

namespace korvalun::shell {
namespace {

std::string_view trimmed(std::string_view line) {
    constexpr std::string_view space = " \t\r";
    const auto first = line.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    // The early return above ensures there is a character to keep, so find_last_not_of finds one
    // too and the length is at least 1.
    return line.substr(first, line.find_last_not_of(space) - first + 1);
}

// The local path a file: URL names, or nothing. A segment whose escapes hide a "/" or a NUL
// would name another file than the one the list shows.
std::optional<std::string> local_path(const url::Url& address) {
    if (!address.hostname().empty() || address.has_opaque_path()) {
        return std::nullopt;
    }
    std::string path;
    for (const std::string& segment : address.path_segments()) {
        const std::string name = url::percent_decode(segment);
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        path += '/';
        path += name;
    }
    if (path.empty()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

DropHandling decide_drop(DragFrom from, bool offers_uri_list, bool locked) {
    // Tested first, so that the lock wins over a drag the window would otherwise take.
    if (locked) {
        return DropHandling::refuse;
    }
    if (from == DragFrom::outside && offers_uri_list) {
        return DropHandling::take_over;
    }
    return DropHandling::engine;
}

DropList parse_drop_list(std::string_view text) {
    DropList list;
    if (text.size() > max_drop_list_bytes) {
        list.too_many = true;
        return list;
    }
    std::size_t items = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Lines that end up skipped count as well, blank lines and comments do not. The 257th item
        // throws away what the first 256 gave.
        if (++items > max_drop_items) {
            list = {};
            list.too_many = true;
            return list;
        }
        auto address = url::Url::parse(line);
        if (!address) {
            ++list.skipped;
        } else if (address->scheme() != "file") {
            list.links.push_back(address->href());
        } else if (auto path = local_path(*address)) {
            list.files.push_back(std::move(*path));
        } else {
            ++list.skipped;
        }
    }
    return list;
}

}  // namespace korvalun::shell
