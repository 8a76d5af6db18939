#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/stdapi/stdapi.h"

// What every standard command handler shares: its signature, the per-set handler tables and
// the argument readers. A page may send anything as arguments, so handlers read them only
// through these functions, which check the type before converting.
namespace korvalun::shell::stdapi {

using Answer = std::expected<nlohmann::json, std::string>;
using Handler = Answer (*)(Env& env, const nlohmann::json& args);

struct HandlerEntry {
    std::string_view command;
    Handler handler;
};

// One table per set; dispatch looks a name up in all of them.
std::span<const HandlerEntry> app_handlers();
std::span<const HandlerEntry> event_handlers();
std::span<const HandlerEntry> image_handlers();
std::span<const HandlerEntry> menu_handlers();
std::span<const HandlerEntry> path_handlers();
std::span<const HandlerEntry> resource_handlers();
std::span<const HandlerEntry> webview_handlers();
std::span<const HandlerEntry> window_handlers();

// Argument readers. Each answers the error text a page sees, naming the argument.
// A command that takes arguments accepts an object; no arguments at all (null) is read as
// an empty object, so every argument is then "missing".
[[nodiscard]] std::expected<const nlohmann::json*, std::string> member(const nlohmann::json& args,
                                                                       std::string_view name);
[[nodiscard]] std::expected<std::string, std::string> string_arg(const nlohmann::json& args,
                                                                 std::string_view name);
[[nodiscard]] std::expected<bool, std::string> bool_arg(const nlohmann::json& args,
                                                        std::string_view name);
// An integral number within [min, max]; 3.0 counts as an integer, 3.5 does not.
[[nodiscard]] std::expected<std::int64_t, std::string> int_arg(const nlohmann::json& args,
                                                               std::string_view name,
                                                               std::int64_t min, std::int64_t max);
// The same for an argument that may be left out (absent or null).
[[nodiscard]] std::expected<std::optional<std::int64_t>, std::string> optional_int_arg(
    const nlohmann::json& args, std::string_view name, std::int64_t min, std::int64_t max);
[[nodiscard]] std::expected<std::optional<std::string>, std::string> optional_string_arg(
    const nlohmann::json& args, std::string_view name);
[[nodiscard]] std::expected<std::optional<bool>, std::string> optional_bool_arg(
    const nlohmann::json& args, std::string_view name);
// A JSON array of integers 0-255, as a page sends bytes (Array.from(uint8Array)).
[[nodiscard]] std::expected<std::string, std::string> bytes_arg(const nlohmann::json& args,
                                                                std::string_view name,
                                                                std::size_t max_size);
// An id the page holds: a positive integer.
[[nodiscard]] std::expected<std::uint64_t, std::string> id_arg(const nlohmann::json& args,
                                                               std::string_view name);

// The largest integer a page's number holds exactly.
inline constexpr std::int64_t max_safe_integer = (std::int64_t{1} << 53) - 1;

[[nodiscard]] inline std::unexpected<std::string> error(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

}  // namespace korvalun::shell::stdapi
