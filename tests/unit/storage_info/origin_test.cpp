#include <string>

#include <gtest/gtest.h>

#include "storage_info/storage_info.h"

namespace korvalun::storage_info {
namespace {

TEST(OriginAllowed, OnlyHttpsPagesOfTheHostedHostUnderTheAppPath) {
    const auto hosted = url::Url::parse("https://korvalun.example:8443");
    ASSERT_TRUE(hosted);
    const struct {
        std::string page;
        bool allowed;
    } cases[] = {
        {"https://korvalun.example:8443/korvalun", true},
        {"https://korvalun.example:8443/korvalun/", true},
        {"https://korvalun.example:8443/korvalun/a/b.html", true},
        {"https://korvalun.example:8443/korvalun?q=1#frag", true},
        {"https://KORVALUN.example/korvalun", true},  // the port is not examined
        {"https://korvalun.example:8443/korvalun/../x", false},
        {"https://korvalun.example:8443/korvalun-x", false},
        {"https://korvalun.example:8443/KORVALUN", false},
        {"https://korvalun.example:8443/", false},
        {"https://korvalun.example:8443/x/korvalun", false},
        {"http://korvalun.example:8443/korvalun", false},
        {"https://other.example:8443/korvalun", false},
        {"https://korvalun.example.evil:8443/korvalun", false},
    };
    for (const auto& c : cases) {
        const auto page = url::Url::parse(c.page);
        ASSERT_TRUE(page) << c.page;
        EXPECT_EQ(origin_allowed(*page, *hosted), c.allowed) << c.page;
    }
}

}  // namespace
}  // namespace korvalun::storage_info
