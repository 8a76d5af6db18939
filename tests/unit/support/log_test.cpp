#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log.h"

namespace korvalun::log {
namespace {

struct Seen {
    Level level;
    std::string target, message, file;
    unsigned line;
};

class LogTest : public ::testing::Test {
  protected:
    void TearDown() override {
        set_sink({});
        set_max_level(Level::off);
    }
    std::vector<Seen> seen;
    void install() {
        set_sink([this](const Record& r) {
            seen.push_back({r.level, std::string(r.target), std::string(r.message),
                            std::string(r.file), r.line});
        });
    }
};

TEST_F(LogTest, DiscardsEverythingByDefault) {
    EXPECT_EQ(max_level(), Level::off);
    warn("app_lib", "nobody listens");  // no sink, level off: must simply do nothing
    install();
    warn("app_lib", "level is still off");
    EXPECT_TRUE(seen.empty());
}

TEST_F(LogTest, RecordReachesSinkWithLevelTargetMessageFileAndLine) {
    install();
    set_max_level(Level::warning);
    const unsigned line = __LINE__ + 1;
    warn("app_lib::external_links", "hello");
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].level, Level::warning);
    EXPECT_EQ(seen[0].target, "app_lib::external_links");
    EXPECT_EQ(seen[0].message, "hello");
    EXPECT_NE(seen[0].file.find("log_test.cpp"), std::string::npos);
    EXPECT_EQ(seen[0].line, line);
}

TEST_F(LogTest, MaximumLevelFiltersMoreDetailedRecords) {
    install();
    set_max_level(Level::warning);
    write(Level::error, "t", "error");
    write(Level::info, "t", "info");
    write(Level::trace, "t", "trace");
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].message, "error");
    set_max_level(Level::trace);
    write(Level::trace, "t", "trace");
    EXPECT_EQ(seen.size(), 2U);
}

}  // namespace
}  // namespace korvalun::log
