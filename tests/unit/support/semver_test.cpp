#include <gtest/gtest.h>

#include "support/semver.h"

namespace korvalun {
namespace {

TEST(Semver, ParsesAndPrintsValidVersions) {
    struct Case {
        const char* text;
        std::uint64_t major, minor, patch;
        std::size_t pre, build;
    };
    const Case cases[] = {
        {"1.620.1", 1, 620, 1, 0, 0},
        {"0.0.0", 0, 0, 0, 0, 0},
        {"1.0.0-alpha.1", 1, 0, 0, 2, 0},
        {"1.0.0+build.5", 1, 0, 0, 0, 2},
        {"2.3.4-rc.0+sha.abc-def", 2, 3, 4, 2, 2},
        {"18446744073709551615.0.0", 18446744073709551615ULL, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto v = parse_version(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error().message;
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->pre_release.size(), c.pre) << c.text;
        EXPECT_EQ(v->build.size(), c.build) << c.text;
        EXPECT_EQ(to_string(*v), c.text);
    }
}

TEST(Semver, RejectsMalformedVersionsWithAMessage) {
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "a.b.c",
                             "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b",
                             "18446744073709551616.0.0", " 1.2.3", "1.2.3 ", "-1.2.3"}) {
        auto v = parse_version(text);
        EXPECT_FALSE(v) << '"' << text << '"';
        if (!v) {
            EXPECT_NE(v.error().message.find("invalid version"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace korvalun
