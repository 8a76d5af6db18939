#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/stdapi/detached.h"
#include "shell/stdapi/std_commands.h"

namespace korvalun::shell::stdapi::testing {

using Answer = std::expected<nlohmann::json, std::string>;

// A temporary directory holding the XDG data, cache and config homes of the tests, with the
// application's own data and cache directories made; set before anything asks GLib.
const std::string& xdg_root();

inline const Context& test_context() {
    static const Context context = [] {
        Context c;
        c.config.identifier = "eu.talvennock.korvalun";
        c.package.name = "KorvaLUN";
        c.package.version = Version{1, 620, 1, {}, {}};
        return c;
    }();
    return context;
}

// The document the tests' calls come from: no window, no webview.
inline DetachedPage& page() {
    static DetachedPage instance(test_context());
    return instance;
}

// Whether the shell has a handler for the name.
inline bool handles(std::string_view command) {
    const CommandRow* row = find_standard_command(command);
    return row != nullptr && row->handler != nullptr;
}

// Calls a command the way the bridge does, through the command's row and one Call whose
// answer comes back here as the envelope text.
inline Answer call(std::string_view command, const nlohmann::json& args = nullptr) {
    const CommandRow* row = find_standard_command(command);
    if (row == nullptr || row->handler == nullptr)
        return std::unexpected(std::string("not handled"));
    int replies = 0;
    Answer answer = std::unexpected(std::string("no reply"));
    row->handler(page().call(std::string(command), args, [&](const std::string& text) {
        ++replies;
        const auto envelope = nlohmann::json::parse(text);
        if (envelope.at("ok").get<bool>())
            answer = envelope.at("value");
        else
            answer = std::unexpected(envelope.at("error").get<std::string>());
    }));
    // Some commands answer later from the main loop (images decode on the blocking pool);
    // the call was handed over, so it is answered or dropped, and the wait ends.
    while (replies == 0)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(replies, 1) << command;
    return answer;
}

// A row of a table: the expected value, or a piece of the expected error text.
struct Case {
    std::string command;
    nlohmann::json args;
    nlohmann::json value;    // compared when error is empty
    std::string error = {};  // a substring of the error text
};

inline void check(const Case& c) {
    Answer a = call(c.command, c.args);
    if (c.error.empty()) {
        ASSERT_TRUE(a.has_value()) << c.command << " " << c.args.dump() << ": " << a.error();
        EXPECT_EQ(*a, c.value) << c.command << " " << c.args.dump();
    } else {
        ASSERT_FALSE(a.has_value()) << c.command << " " << c.args.dump() << " gave " << a->dump();
        EXPECT_NE(a.error().find(c.error), std::string::npos)
            << c.command << " " << c.args.dump() << ": " << a.error();
        // Every error names the command it came from.
        EXPECT_TRUE(a.error().starts_with(c.command + ": ")) << a.error();
    }
}

// Each test starts with a fresh document.
class StdApi : public ::testing::Test {
  protected:
    void SetUp() override { page().new_document(); }
    void TearDown() override { page().new_document(); }
};

}  // namespace korvalun::shell::stdapi::testing
