#include "external_links/external_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/log.h"

namespace korvalun::external_links {
namespace {

constexpr std::string_view blocked = "Blocked external link with unsupported scheme or credentials";

struct Written {
    log::Level level;
    std::string target;
    std::string message;
};

// Queues jobs instead of running them, so a test sees that nothing is opened until the pool
// gets to the job, and records what reached the opener and what was written.
class LinkPolicy : public ::testing::Test {
  protected:
    void SetUp() override {
        log::set_sink([this](const log::Record& record) {
            records.push_back(
                {record.level, std::string(record.target), std::string(record.message)});
        });
        log::set_max_level(log::Level::warning);
    }
    void TearDown() override {
        log::set_sink({});
        log::set_max_level(log::Level::off);
    }

    Launcher launcher() {
        return Launcher{
            .spawn =
                [this](std::function<void()> job) {
                    if (!pool_open) {
                        return false;
                    }
                    jobs.push_back(std::move(job));
                    return true;
                },
            .open = [this](const std::string& address) -> Result<void> {
                opened.push_back(address);
                if (opener_error) {
                    return fail(*opener_error);
                }
                return {};
            },
        };
    }

    void run_jobs() {
        for (auto& job : jobs) {
            job();
        }
        jobs.clear();
    }

    static url::Url parse(std::string_view text) {
        auto parsed = url::Url::parse(text);
        EXPECT_TRUE(parsed.has_value()) << text;
        return parsed.value_or(*url::Url::parse("about:invalid"));
    }

    const url::Origin trusted = url::origin_of(parse("https://hosted.example/korvalun"));
    bool pool_open = true;
    std::optional<std::string> opener_error;
    std::vector<std::function<void()>> jobs;
    std::vector<std::string> opened;
    std::vector<Written> records;
};

struct Case {
    std::string_view target;
    bool internal;                      // the navigation goes ahead
    std::optional<std::string> opened;  // what reached the opener, normalised
    bool blocked;                       // the Blocked record was written
};

TEST_F(LinkPolicy, NavigationDecidesOpensAndRecords) {
    const std::vector<Case> cases = {
        {"https://hosted.example/korvalun", true, {}, false},
        {"https://hosted.example/other/page?q=1#top", true, {}, false},
        {"HTTPS://HOSTED.Example:443/korvalun", true, {}, false},
        {"blob:https://hosted.example/550e8400-e29b-41d4-a716-446655440000", true, {}, false},
        {"http://hosted.example/korvalun", false, "http://hosted.example/korvalun", false},
        {"https://hosted.example:8443/korvalun", false, "https://hosted.example:8443/korvalun",
         false},
        {"https://app.hosted.example/", false, "https://app.hosted.example/", false},
        {"https://Elsewhere.Example/a/../b?token=x y#frag", false,
         "https://elsewhere.example/b?token=x%20y#frag", false},
        {"https://user@hosted.example/korvalun", false, {}, true},
        {"https://:secret@hosted.example/korvalun", false, {}, true},
        {"https://user:pw@elsewhere.example/", false, {}, true},
        {"mailto:someone@example.org?subject=Hi", false, "mailto:someone@example.org?subject=Hi",
         false},
        {"MAILTO:Someone@Example.org", false, "mailto:Someone@Example.org", false},
        {"tel:+358401234567", false, "tel:+358401234567", false},
        {"javascript:alert(1)", false, {}, true},
        {"data:text/html,hello", false, {}, true},
        {"file:///etc/passwd", false, {}, true},
        {"ftp://hosted.example/", false, {}, true},
        {"about:blank", false, {}, true},
        {"blob:https://elsewhere.example/550e8400-e29b-41d4-a716-446655440000", false, {}, true},
        {"wss://hosted.example/", false, {}, true},
    };
    const auto navigate = make_navigation_handler(trusted, launcher());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto target = parse(c.target);
        EXPECT_EQ(is_internal(target, trusted), c.internal);
        EXPECT_EQ(navigate(target), c.internal);
        // The handler has answered; the launch is still only a queued job.
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(jobs.size(), c.opened ? 1U : 0U);
        run_jobs();
        EXPECT_EQ(opened, c.opened ? std::vector{*c.opened} : std::vector<std::string>{});
        if (c.blocked) {
            ASSERT_EQ(records.size(), 1U);
            EXPECT_EQ(records[0].level, log::Level::warning);
            EXPECT_EQ(records[0].target, "app_lib::external_links");
            EXPECT_EQ(records[0].message, blocked);
        } else {
            EXPECT_TRUE(records.empty());
        }
        opened.clear();
        records.clear();
    }
}

TEST_F(LinkPolicy, NewWindowAlwaysDeniedAndHostedPagesGoToTheDesktop) {
    const auto new_window = make_new_window_handler(launcher());
    EXPECT_EQ(new_window(parse("https://hosted.example/korvalun/help"), {}),
              shell::NewWindowAnswer::deny);
    EXPECT_EQ(new_window(parse("about:blank"), {}), shell::NewWindowAnswer::deny);
    run_jobs();
    EXPECT_EQ(opened, std::vector<std::string>{"https://hosted.example/korvalun/help"});
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].message, blocked);
}

TEST_F(LinkPolicy, LaunchFailureIsRecordedWithoutTheAddress) {
    const auto target = parse("https://elsewhere.example/reset?token=s3cr3t");
    opener_error = "cannot open \"" + target.href() + "\": no handler for " + target.href();
    open(target, launcher());
    run_jobs();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, log::Level::warning);
    EXPECT_EQ(records[0].target, "app_lib::external_links");
    EXPECT_EQ(records[0].message,
              "Could not open external link: cannot open \"\": no handler for ");
}

TEST_F(LinkPolicy, JobRefusedAtShutdownIsDroppedQuietly) {
    pool_open = false;
    open(parse("https://elsewhere.example/"), launcher());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace korvalun::external_links
