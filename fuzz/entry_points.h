#pragma once

// What each fuzzer does with one input, shared by the libFuzzer targets and by the unit test
// that replays the kept inputs. Each entry point returns a description of a broken
// invariant, or nothing; a crash is found by the sanitizers either way.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/core/bridge_message.h"
#include "url/pattern.h"
#include "url/url.h"

namespace korvalun::fuzz {

// Splits "first\nrest" at the first newline; without one, first is empty and rest is all.
inline std::pair<std::string_view, std::string_view> split_first_line(std::string_view data) {
    const auto newline = data.find('\n');
    if (newline == std::string_view::npos) {
        return {{}, data};
    }
    return {data.substr(0, newline), data.substr(newline + 1)};
}

// A serialised URL parses back to itself: the standard makes the serialiser's output a
// fixed point of the parser, and the program compares URLs by their serialisation.
inline std::optional<std::string> check_round_trip(const url::Url& parsed) {
    const std::string href = parsed.href();
    auto again = url::Url::parse(href);
    if (!again) {
        return "the serialisation does not parse again: " + href;
    }
    if (again->href() != href) {
        return "the serialisation is not stable: " + href + " -> " + again->href();
    }
    return std::nullopt;
}

// Input: "base\ninput" parses input against base (when base parses), or a single line
// parses on its own.
inline std::optional<std::string> url_parse(std::string_view data) {
    const auto [base_text, input] = split_first_line(data);
    std::optional<url::Url> base;
    if (!base_text.empty()) {
        if (auto parsed_base = url::Url::parse(base_text)) {
            if (auto broken = check_round_trip(*parsed_base)) {
                return broken;
            }
            base = std::move(*parsed_base);
        }
    }
    auto parsed = url::Url::parse(input, base ? &*base : nullptr);
    if (!parsed) {
        return std::nullopt;
    }
    // Every getter serialises a part of the record; none may fail on a record the parser made.
    (void)parsed->protocol();
    (void)parsed->host();
    (void)parsed->hostname();
    (void)parsed->port();
    (void)parsed->pathname();
    (void)parsed->search();
    (void)parsed->hash();
    return check_round_trip(*parsed);
}

// Input: "pattern\ninput": the pattern's constructor string, then the address to match.
inline std::optional<std::string> url_pattern(std::string_view data) {
    auto [pattern_text, input] = split_first_line(data);
    if (pattern_text.empty()) {
        pattern_text = input;
    }
    auto pattern = url::Pattern::parse(pattern_text);
    if (!pattern) {
        return std::nullopt;
    }
    const bool by_text = pattern->matches(input);
    if (auto parsed = url::Url::parse(input)) {
        if (pattern->matches(*parsed) != by_text) {
            return "matching the text and matching its parsed URL disagree";
        }
    } else if (by_text) {
        return "an input that is not a URL matched";
    }
    return std::nullopt;
}

// Input: the JSON text of a posted message.
inline std::optional<std::string> bridge_message(std::string_view data) {
    auto message = shell::decode_bridge_message(data);
    if (!message) {
        if (message.error().message.empty()) {
            return "a rejection without a text";
        }
        return std::nullopt;
    }
    // What was accepted must be something the bridge can pass on: args go back into JSON.
    (void)message->args.dump();
    // And it is what the JSON reader reads from the whole text, also where the decoder
    // takes its short cut for the page object's own layout.
    const nlohmann::json whole = nlohmann::json::parse(data, nullptr, false);
    if (whole.is_discarded() || !whole.is_object()) {
        return "accepted a text that is not a JSON object";
    }
    const auto key = whole.find("key");
    const std::string expected_key =
        key != whole.end() && key->is_string() ? key->get<std::string>() : std::string();
    const auto args = whole.find("args");
    if (whole.value("command", nlohmann::json()) != message->command ||
        expected_key != message->key ||
        (args != whole.end() ? *args : nlohmann::json()) != message->args) {
        return "the decoded members differ from what the JSON reader reads";
    }
    return std::nullopt;
}

}  // namespace korvalun::fuzz
