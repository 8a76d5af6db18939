#pragma once

// The JSON side of a message that a page posts to the script bridge: bounded, parsed and
// picked apart without any toolkit type, so that it can be tested and fuzzed on its own.
#include <cstddef>
#include <string>
#include <string_view>
#include "support/error.h"

#include <nlohmann/json.hpp>

namespace korvalun::shell {

// Page input is bounded before it is parsed: a page can post any value, and neither the
// size nor the depth of what it sends may decide whether the program stays up.
inline constexpr std::size_t max_bridge_message_bytes = std::size_t{8} * 1024 * 1024;
inline constexpr int max_bridge_message_depth = 128;

struct BridgeMessage {
    std::string key;      // empty when the message carries none (or not a string)
    std::string command;  // always present
    nlohmann::json args;  // null when the message carries none
};

// The refusal of a message past max_bridge_message_bytes, wherever its size is found out.
[[nodiscard]] Result<BridgeMessage> too_large_message();

// Decodes the JSON text of one posted message. The error is the text the page's promise
// rejects with; it never echoes the input.
[[nodiscard]] Result<BridgeMessage> decode_bridge_message(std::string_view json_text);

}  // namespace korvalun::shell
