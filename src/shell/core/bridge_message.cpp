#include "shell/core/bridge_message.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "url/text.h"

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

// The page object writes every request in one layout, {"args":…,"command":"…","key":"…"},
// with no spaces, a plain command name and a hexadecimal key. Such a text is read here
// without building the outer object: only the arguments go through the JSON reader. It is
// a short cut, not a second reader: it takes a text only when the JSON reader would read
// the same three members from it, and leaves every other text (escapes in the name, other
// members, spaces, a member twice) to the reader.
std::optional<BridgeMessage> read_page_layout(std::string_view text) {
    constexpr std::string_view head = R"({"args":)";
    constexpr std::string_view command_mark = R"(,"command":")";
    constexpr std::string_view key_mark = R"(","key":")";
    constexpr std::string_view tail = R"("})";
    // The JSON reader takes a NUL byte for the end of the text; the page object never writes
    // one (JSON escapes it), so a text that has one is left to the reader.
    if (!text.starts_with(head) || !text.ends_with(tail) ||
        text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t key_at = text.rfind(key_mark);
    if (key_at == std::string_view::npos || key_at < head.size()) {
        return std::nullopt;
    }
    const std::size_t key_begin = key_at + key_mark.size();
    if (key_begin + tail.size() > text.size()) {
        return std::nullopt;  // the key's mark and the closing quote overlap
    }
    const std::string_view key = text.substr(key_begin, text.size() - tail.size() - key_begin);
    if (!std::ranges::all_of(key, [](char c) { return url::is_ascii_hex_digit(c); })) {
        return std::nullopt;
    }
    // key_at itself is the quote that closes the name; the one before it opens the name.
    const std::size_t name_open = text.rfind('"', key_at - 1);
    if (name_open == std::string_view::npos || name_open + 1 < command_mark.size() ||
        text.substr(name_open + 1 - command_mark.size(), command_mark.size()) != command_mark) {
        return std::nullopt;
    }
    const std::size_t args_end = name_open + 1 - command_mark.size();
    if (args_end <= head.size()) {
        return std::nullopt;
    }
    // Printable ASCII only: whatever needs an escape or a UTF-8 check is the reader's.
    const std::string_view command = text.substr(name_open + 1, key_at - name_open - 1);
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7f && c != '\\' && c != '"'; };
    if (!std::ranges::all_of(command, plain)) {
        return std::nullopt;
    }
    BridgeMessage message;
    const std::string_view args = text.substr(head.size(), args_end - head.size());
    if (args != "null") {
        message.args = nlohmann::json::parse(args, nullptr, false);
        if (message.args.is_discarded()) {
            return std::nullopt;
        }
    }
    message.key = key;
    message.command = command;
    return message;
}

}  // namespace

Result<BridgeMessage> too_large_message() {
    return fail("invalid bridge message: too large");
}

Result<BridgeMessage> decode_bridge_message(std::string_view json_text) {
    if (json_text.size() > max_bridge_message_bytes) {
        return too_large_message();
    }
    // A text no longer than the depth limit cannot hold more brackets than it allows.
    if (json_text.size() > static_cast<std::size_t>(max_bridge_message_depth) &&
        !nesting_within(json_text, max_bridge_message_depth)) {
        return fail("invalid bridge message: nested too deeply");
    }
    if (auto message = read_page_layout(json_text)) {
        return std::move(*message);
    }
    nlohmann::json parsed = nlohmann::json::parse(json_text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return fail("invalid bridge message: expected an object");
    }
    BridgeMessage message;
    if (auto key = parsed.find("key"); key != parsed.end() && key->is_string()) {
        message.key = std::move(key->get_ref<std::string&>());
    }
    auto command = parsed.find("command");
    if (command == parsed.end() || !command->is_string()) {
        return fail("invalid bridge message: the command name must be a string");
    }
    message.command = std::move(command->get_ref<std::string&>());
    if (auto args = parsed.find("args"); args != parsed.end()) {
        message.args = std::move(*args);
    }
    return message;
}

}  // namespace korvalun::shell
