#include "shell/bridge_message.h"

#include <utility>

namespace korvalun::shell {
namespace {

// The JSON reader is recursive, so the depth is counted on the raw text first. Brackets
// inside strings do not count. A closing bracket with nothing open means the text is not
// JSON at all; it must not lower the count, or a run of them would buy extra depth for the
// opening brackets that follow.
bool nesting_within(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

Result<BridgeMessage> decode_bridge_message(std::string_view json_text) {
    if (json_text.size() > max_bridge_message_bytes) {
        return fail("invalid bridge message: too large");
    }
    if (!nesting_within(json_text, max_bridge_message_depth)) {
        return fail("invalid bridge message: nested too deeply");
    }
    nlohmann::json parsed = nlohmann::json::parse(json_text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return fail("invalid bridge message: expected an object");
    }
    BridgeMessage message;
    if (auto key = parsed.find("key"); key != parsed.end() && key->is_string()) {
        message.key = key->get<std::string>();
    }
    auto command = parsed.find("command");
    if (command == parsed.end() || !command->is_string()) {
        return fail("invalid bridge message: the command name must be a string");
    }
    message.command = command->get<std::string>();
    if (auto args = parsed.find("args"); args != parsed.end()) {
        message.args = std::move(*args);
    }
    return message;
}

}  // namespace korvalun::shell
