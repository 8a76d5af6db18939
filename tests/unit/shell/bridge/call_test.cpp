#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge/call_state.h"

namespace korvalun::shell {
namespace {

// The envelope that a call of this command answers with value.
nlohmann::json answered(const std::string& command, const nlohmann::json& value) {
    auto state = std::make_shared<Call::State>();
    state->command = command;
    std::string envelope;
    state->sink = [&](std::string text) { envelope = std::move(text); };
    Call(std::move(state)).resolve(value);
    return nlohmann::json::parse(envelope);
}

// Every answer passes one limit: past it the page gets the limit's text, naming the command,
// instead of the value.
TEST(Call, AnswersAreBoundedInSize) {
    const std::string fits(max_answer_bytes - 64, 'a');
    const std::string past(max_answer_bytes, 'a');
    EXPECT_EQ(answered("menu.items", fits), (nlohmann::json{{"ok", true}, {"value", fits}}));
    EXPECT_EQ(answered("menu.items", past),
              (nlohmann::json{{"ok", false},
                              {"error",
                               "menu.items: the answer would be larger than 16 MiB, the most one "
                               "answer may carry"}}));
}

}  // namespace
}  // namespace korvalun::shell
