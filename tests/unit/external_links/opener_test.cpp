#include "shell/platform/opener.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvalun::shell {
namespace {

// Real GIO failures, with the desktop's handler lists pointed at an empty directory so that
// nothing can be launched. GIO quotes a file's unescaped path in its message, which makes a
// file address the honest case for what the description must leave out.
TEST(DesktopOpener, FailureDescribesTheErrorWithoutTheAddress) {
    g_autofree char* home = g_dir_make_tmp("korvalun-opener-XXXXXX", nullptr);
    ASSERT_NE(home, nullptr);
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        g_setenv(variable, home, TRUE);
    }

    struct Case {
        std::string address;
        std::string secret;  // a piece that GIO could quote on its own
        std::string kind;    // what the description still says
    };
    const Case cases[] = {
        {"x-korvalun-none://host.example/reset?token=s3cr3t", "s3cr3t", "not-supported"},
        {"file:///nonexistent-korvalun/reset%20s3cr3t?token=x", "reset s3cr3t", "not-found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto opened = open_with_default_app(c.address);
        ASSERT_FALSE(opened.has_value());
        const auto& description = opened.error().message;
        EXPECT_EQ(description.find(c.address), std::string::npos) << description;
        EXPECT_EQ(description.find(c.secret), std::string::npos) << description;
        EXPECT_NE(description.find("g-io-error-quark: " + c.kind), std::string::npos)
            << description;
    }
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace korvalun::shell
