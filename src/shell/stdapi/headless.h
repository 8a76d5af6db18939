#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/context.h"

// The standard commands without a display or toolkit types: a call as if from the window
// and webview "main" that have no widgets. Commands that need a window answer an error;
// everything else (arguments, paths, images, the menu model, events) works as in the
// program. For tests and tools that run without a display.
namespace korvalun::shell::stdapi {

using HeadlessReply = std::function<void(std::expected<nlohmann::json, std::string>)>;

[[nodiscard]] bool dispatch_headless(const Context& context, std::string_view command,
                                     const nlohmann::json& args, const HeadlessReply& reply);
// Drops what the headless page holds, as a new document would.
void reset_headless();

// True when the shell has a handler for the name.
[[nodiscard]] bool handles(std::string_view command);

}  // namespace korvalun::shell::stdapi
