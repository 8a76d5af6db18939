#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Path texts taken apart and put together the POSIX way, on the text alone: nothing here
// looks at the file system, so a page learns nothing from these but its own input.
namespace korvalun::shell::stdapi::path_ops {

[[nodiscard]] bool is_absolute(std::string_view path);
// Collapses repeated slashes, "." and "name/.." pairs; ".." above the root is dropped, a
// leading ".." of a relative path kept; a trailing slash is kept unless nothing but "."
// is left; "" becomes ".".
[[nodiscard]] std::string normalize(std::string_view path);
// The non-empty parts joined with "/" and normalised; no parts give ".".
[[nodiscard]] std::string join(std::span<const std::string> parts);
// Joined from the right until a part is absolute, then normalised, without a trailing
// slash. Without any absolute part there is nothing to resolve against: nullopt.
[[nodiscard]] std::optional<std::string> resolve(std::span<const std::string> parts);
[[nodiscard]] std::string dirname(std::string_view path);
// The last part, without trailing slashes; when it ends with suffix (and is more than it),
// without the suffix.
[[nodiscard]] std::string basename(std::string_view path, std::string_view suffix = {});
// From the last "." of the last part on; "" when there is none, the part starts with it, or
// the part is "..".
[[nodiscard]] std::string extname(std::string_view path);

}  // namespace korvalun::shell::stdapi::path_ops
