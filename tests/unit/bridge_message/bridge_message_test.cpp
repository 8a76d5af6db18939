/*
 * Checks how the text of a bridge message becomes a key, a command name and arguments, or an error
 * with a fixed text. The cases cover well-formed calls, input that is no call at all, and the size
 * and depth limits from both sides.
 */
#include "shell/bridge_message.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalun::shell {
namespace {

// Gives valid JSON of exactly that depth: nested(3) is "[[[]]]".
std::string nested(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

TEST(BridgeMessage, DecodesTheFieldsOfAWellFormedMessage) {
    auto m = decode_bridge_message(R"({"key":"k1","command":"app.version","args":{"a":[1]}})");
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->key, "k1");
    EXPECT_EQ(m->command, "app.version");
    EXPECT_EQ(m->args, nlohmann::json::parse(R"({"a":[1]})"));

    // No key and no args: an empty key (refused later like any unkeyed call) and null args.
    auto bare = decode_bridge_message(R"({"command":"x","key":5})");
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_EQ(bare->key, "");
    EXPECT_TRUE(bare->args.is_null());
}

TEST(BridgeMessage, RejectsWhatIsNotACallWithAClearText) {
    const std::string not_object = "invalid bridge message: expected an object";
    const std::string bad_name = "invalid bridge message: the command name must be a string";
    const std::string too_deep = "invalid bridge message: nested too deeply";
    // The expected texts also fix the order of the checks. The run of spaces is no object either,
    // yet must be reported as too large, and the text that starts with closing brackets is not
    // valid JSON, yet must be reported as too deep.
    const struct {
        std::string input;
        std::string error;
    } cases[] = {
        {"[1,2]", not_object},
        {"\"storage_info\"", not_object},
        {"null", not_object},
        {"", not_object},
        {R"({"command":"x"} trailing)", not_object},
        {"{\"command\":\"\xff\"}", not_object},  // not UTF-8
        {"{}", bad_name},
        {R"({"command":null})", bad_name},
        {R"({"command":["storage_info"]})", bad_name},
        {R"({"command":"c","args":)" + nested(max_bridge_message_depth) + "}", too_deep},
        // Closing brackets with nothing open must not buy depth for the ones after them.
        {std::string(1000, ']') + nested(max_bridge_message_depth + 10), too_deep},
        {std::string(max_bridge_message_bytes + 1, ' '), "invalid bridge message: too large"},
    };
    for (const auto& c : cases) {
        // Shortened because some inputs are as long as the message limit.
        SCOPED_TRACE(c.input.substr(0, 60));
        auto m = decode_bridge_message(c.input);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message, c.error);
    }
}

TEST(BridgeMessage, AcceptsDepthUpToTheLimitAndBracketsInsideStrings) {
    // The enclosing object counts as one level, so max_bridge_message_depth - 1 arrays land
    // exactly on the limit. One array more is the case rejected above.
    const std::string deepest =
        R"({"command":"c","args":)" + nested(max_bridge_message_depth - 1) + "}";
    EXPECT_TRUE(decode_bridge_message(deepest));
    // The brackets and the escaped quote after them are string content, so they must not count as
    // nesting.
    const std::string in_string =
        R"({"command":"c","args":")" + std::string(1000, '[') + R"(\")" + R"("})";
    EXPECT_TRUE(decode_bridge_message(in_string));
}

}  // namespace
}  // namespace korvalun::shell
