#pragma once

// How a download gets its file name: the name the server or page suggests, made safe to use
// as one file inside the download folder, and never a name that is already taken there.
#include <string>
#include <string_view>

namespace korvalun::shell {

// A single file name from a suggested one: only what follows the last path separator, no
// control characters, no leading dots (no hidden files, no "." or ".."), no leading or
// trailing blanks, at most 255 bytes with the extension kept. An empty result becomes
// "download".
[[nodiscard]] std::string safe_file_name(std::string_view suggested);

// "name (n).ext" for n >= 1; the name itself for n == 0.
[[nodiscard]] std::string numbered_file_name(std::string_view name, int n);

}  // namespace korvalun::shell
