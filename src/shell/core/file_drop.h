#pragma once

// Files dragged onto the window from outside the program, as plain values: which drags the
// window takes over from the engine (whose own handling hands the page the files' paths), and
// what a dropped URI list holds. The toolkit side reads the drag into these and applies the
// answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvalun::shell {

// What all the dropped files together may weigh: they are read into memory and copied into
// the page. A photo of a test strip or a lab's PDF is far below it.
inline constexpr std::uint64_t max_drop_bytes = std::uint64_t{64} * 1024 * 1024;
// A longer list is no user's drag of files; nothing of it is read.
inline constexpr std::size_t max_drop_items = 256;
inline constexpr std::size_t max_drop_list_bytes = std::size_t{1024} * 1024;

enum class DragFrom {
    program,  // a drag the page itself started (text or an image moved inside the page)
    outside,  // another program: a file manager, a browser, a terminal
};

enum class DropHandling {
    engine,     // the engine's own: drags inside the page, and text from elsewhere
    take_over,  // the window's own, so that no path reaches the page
    refuse,     // nothing at all, while the window is locked
};

[[nodiscard]] DropHandling decide_drop(DragFrom from, bool offers_uri_list, bool locked);

struct DropList {
    std::vector<std::string> files;  // local paths (bytes, as the file system has them)
    std::vector<std::string> links;  // other addresses, serialised
    std::size_t skipped = 0;         // lines that are neither (a remote file:, no address)
    bool too_many = false;           // over the limits above: nothing is taken from it
};

// Reads a text/uri-list (lines of URIs, "#" comments, CRLF or LF): file: URIs of this
// computer become paths, other URIs links. A file: URI names a path only; it never becomes a
// link, so that no path of it reaches the page as text.
[[nodiscard]] DropList parse_drop_list(std::string_view text);

}  // namespace korvalun::shell
