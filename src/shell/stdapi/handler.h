#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/stdapi/stdapi.h"

// What every standard command handler shares: its signature, the synchronous adapter, the
// rows of each set and the argument readers. A page may send anything as arguments, so
// handlers read them only through these functions, which check the type before converting.
namespace korvalun::shell::stdapi {

using Answer = Result<nlohmann::json>;
using Handler = Answer (*)(Env& env, const nlohmann::json& args);

// The one adapter for synchronous handlers: runs the handler for the call and answers the
// call with what it returned; an error text names the command. Never throws.
void answer_now(Call& call, Handler handler) noexcept;
// The handler's view of a call; it refers to the call's own state, so it lives no longer.
Env env_of(const Call& call);
// Answers the call with a handler's result, the error text naming the command.
void answer_with(Call& call, Answer answer);

template <Handler handler>
void sync(Call call) {
    answer_now(call, handler);
}

// The rows of each set, in the order the page-side object lists them.
std::span<const CommandRow> app_commands();
std::span<const CommandRow> event_commands();
std::span<const CommandRow> image_commands();
std::span<const CommandRow> menu_commands();
std::span<const CommandRow> path_commands();
std::span<const CommandRow> resource_commands();
std::span<const CommandRow> tray_commands();
std::span<const CommandRow> webview_commands();
std::span<const CommandRow> window_commands();

// Argument readers. Each answers the error text a page sees, naming the argument.
// A command that takes arguments accepts an object; no arguments at all (null) is read as
// an empty object, so every argument is then "missing".
[[nodiscard]] Result<const nlohmann::json*> member(const nlohmann::json& args,
                                                   std::string_view name);
// Texts are at most max_text_bytes long (budgets.h); a longer one is refused by name.
[[nodiscard]] Result<std::string> string_arg(const nlohmann::json& args, std::string_view name);
// The same for a value already taken out of the arguments (an element of an array).
[[nodiscard]] Result<std::string> text_of(const nlohmann::json& value, std::string_view name);
[[nodiscard]] Result<bool> bool_arg(const nlohmann::json& args, std::string_view name);
// An integral number within [min, max]; 3.0 counts as an integer, 3.5 does not.
[[nodiscard]] Result<std::int64_t> int_arg(const nlohmann::json& args, std::string_view name,
                                           std::int64_t min, std::int64_t max);
// The same for an argument that may be left out (absent or null).
[[nodiscard]] Result<std::optional<std::int64_t>> optional_int_arg(const nlohmann::json& args,
                                                                   std::string_view name,
                                                                   std::int64_t min,
                                                                   std::int64_t max);
[[nodiscard]] Result<std::optional<std::string>> optional_string_arg(const nlohmann::json& args,
                                                                     std::string_view name);
[[nodiscard]] Result<std::optional<bool>> optional_bool_arg(const nlohmann::json& args,
                                                            std::string_view name);
// A JSON array of integers 0-255, as a page sends bytes (Array.from(uint8Array)).
[[nodiscard]] Result<std::string> bytes_arg(const nlohmann::json& args, std::string_view name,
                                            std::size_t max_size);
// An id the page holds: a positive integer.
[[nodiscard]] Result<std::uint64_t> id_arg(const nlohmann::json& args, std::string_view name);

// The largest integer a page's number holds exactly.
inline constexpr std::int64_t max_safe_integer = (std::int64_t{1} << 53) - 1;

[[nodiscard]] inline std::unexpected<Error> error(std::string text) {
    return fail(std::move(text));
}

}  // namespace korvalun::shell::stdapi
