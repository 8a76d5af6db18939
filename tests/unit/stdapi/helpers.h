#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/stdapi/headless.h"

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

// Calls a command the way the bridge does, without a display: no window, no webview.
inline Answer call(std::string_view command, const nlohmann::json& args = nullptr) {
    int replies = 0;
    Answer answer = std::unexpected(std::string("no reply"));
    bool handled = dispatch_headless(test_context(), command, args, [&](Answer a) {
        ++replies;
        answer = std::move(a);
    });
    if (!handled)
        return std::unexpected(std::string("not handled"));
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
    void SetUp() override { reset_headless(); }
    void TearDown() override { reset_headless(); }
};

}  // namespace korvalun::shell::stdapi::testing
