#include "shell/core/bridge_message.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalun::shell {
namespace {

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

// The page object's own layout is read without the outer object; each of these texts is
// close to it, and each must come out exactly as the JSON reader reads it.
TEST(BridgeMessage, ReadsThePageLayoutAndItsLookalikesAsJsonDoes) {
    const struct {
        std::string input;
        std::string key;
        std::string command;
        std::string args;  // JSON text
    } cases[] = {
        {R"({"args":null,"command":"app.version","key":"0af9"})", "0af9", "app.version", "null"},
        {R"({"args":{"a":[1,"]"]},"command":"fs.read","key":""})", "", "fs.read",
         R"({"a":[1,"]"]})"},
        // What looks like the members inside the arguments stays in the arguments.
        {R"({"args":{"command":"evil","key":"00"},"command":"c","key":"ab"})", "ab", "c",
         R"({"command":"evil","key":"00"})"},
        {R"({"args":"x\",\"command\":\"evil","command":"c","key":"ab"})", "ab", "c",
         R"("x\",\"command\":\"evil")"},
        // A member given twice: JSON keeps the last one.
        {R"({"args":1,"command":"evil","command":"c","key":"ab"})", "ab", "c", "1"},
        {R"({"args":1,"command":"c","key":"ab","key":"cd"})", "cd", "c", "1"},
        // Escapes in the name, a key that is not hexadecimal, spaces, other members.
        {R"({"args":null,"command":"a\"b","key":"ab"})", "ab", "a\"b", "null"},
        {R"({"args":null,"command":"caf\u00e9","key":"ab"})", "ab", "caf\u00e9", "null"},
        {R"({"args":null,"command":"c","key":"AB\"x"})", "AB\"x", "c", "null"},
        {R"({"args": 2 ,"command":"c","key":"ab"})", "ab", "c", "2"},
        {R"({"args":[],"other":1,"command":"c","key":"ab"})", "ab", "c", "[]"},
        {R"({"args":[],"command":"","key":"ab"})", "ab", "", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto m = decode_bridge_message(c.input);
        ASSERT_TRUE(m) << m.error().message;
        EXPECT_EQ(m->key, c.key);
        EXPECT_EQ(m->command, c.command);
        EXPECT_EQ(m->args, nlohmann::json::parse(c.args));
    }
}

TEST(BridgeMessage, RejectsWhatIsNotACallWithAClearText) {
    const std::string not_object = "invalid bridge message: expected an object";
    const std::string bad_name = "invalid bridge message: the command name must be a string";
    const std::string too_deep = "invalid bridge message: nested too deeply";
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
        {R"({"args":,"command":"c","key":"ab"})", not_object},
        {R"({"args":[1,"command":"c","key":"ab"})", not_object},
        {R"({"args":"x","key":"ab"})", bad_name},
        // The JSON reader ends the text at a NUL byte: what follows one is not read.
        {std::string(R"({"args":1)") + '\0' + R"(,"command":"c","key":"ab"})", not_object},
        {R"({"args":null,"command":"c","key":"})", not_object},
        {"{}", bad_name},
        {R"({"command":null})", bad_name},
        {R"({"command":["storage_info"]})", bad_name},
        {R"({"command":"c","args":)" + nested(max_bridge_message_depth) + "}", too_deep},
        // Closing brackets with nothing open must not buy depth for the ones after them.
        {std::string(1000, ']') + nested(max_bridge_message_depth + 10), too_deep},
        {std::string(max_bridge_message_bytes + 1, ' '), "invalid bridge message: too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 60));
        auto m = decode_bridge_message(c.input);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message, c.error);
    }
}

TEST(BridgeMessage, AcceptsDepthUpToTheLimitAndBracketsInsideStrings) {
    const std::string deepest =
        R"({"command":"c","args":)" + nested(max_bridge_message_depth - 1) + "}";
    EXPECT_TRUE(decode_bridge_message(deepest));
    const std::string in_string =
        R"({"command":"c","args":")" + std::string(1000, '[') + R"(\")" + R"("})";
    EXPECT_TRUE(decode_bridge_message(in_string));
}

}  // namespace
}  // namespace korvalun::shell
