/*
 * Checks which links stay in the window, which go to the desktop and which are refused, with no
 * real thread pool, opener or clock. The fixture's launcher writes back into the fixture: a
 * handler call queues a job, run_jobs() runs it, the job hands an address to the fake opener, and
 * refusals and failures arrive in records through the log sink. A test therefore looks at the
 * queue first, runs it, and then compares opened and records. The launch budget and the rewriting
 * of mail addresses are also tested directly with plain values.
 */
#include "external_links/external_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/log.h"

namespace korvalun::external_links {
namespace {

// Compared with whole messages for equality, so a record that also quoted the refused address
// would not match.
constexpr std::string_view blocked = "Blocked external link with unsupported scheme or credentials";

// An owned copy of one log record, which stays readable after the sink has returned.
struct Written {
    log::Level level;
    std::string target;
    std::string message;
};

// Queues jobs instead of running them, so a test sees that nothing is opened until the pool
// gets to the job, and records what reached the opener and what was written.
class LinkPolicy : public ::testing::Test {
  protected:
    // The sink captures this fixture, so it must be removed in TearDown() before the fixture goes.
    void SetUp() override {
        log::set_sink([this](const log::Record& record) {
            records.push_back(
                {record.level, std::string(record.target), std::string(record.message)});
        });
        log::set_max_level(log::Level::warning);
    }
    // gtest builds a new fixture for each test; a sink left in place would write into the
    // destroyed one.
    void TearDown() override {
        log::set_sink({});
        log::set_max_level(log::Level::off);
    }

    // Each call builds a new launcher, but all of them share this fixture's queue, clock and
    // budget. The functions hold this, so neither a launcher nor a handler made from it may be
    // used after the test.
    Launcher launcher() {
        return Launcher{
            .spawn =
                [this](std::function<void()> job) {
                    // False tells the caller that the pool took nothing; the job is then destroyed
                    // without having run.
                    if (!pool_open) {
                        return false;
                    }
                    jobs.push_back(std::move(job));
                    return true;
                },
            .open = [this](const std::string& address) -> Result<void> {
                // Noted before the error is returned, so a failing launch still shows which
                // address was tried.
                opened.push_back(address);
                if (opener_error) {
                    return fail(*opener_error);
                }
                return {};
            },
            // Far apart unless a test says otherwise, so that only the budget's own test
            // meets the budget.
            .clock = [this] { return now_us += step_us; },
            .budget = budget,
        };
    }

    // Runs the jobs in the order they were queued, on the test's own thread. A job must not queue
    // another one, since growing the vector would invalidate the loop's iterators.
    void run_jobs() {
        for (auto& job : jobs) {
            job();
        }
        jobs.clear();
    }

    // A text that does not parse fails the test but lets it go on with a placeholder address. The
    // placeholder is parsed on every call, even when it is not needed, so it must itself be valid.
    static url::Url parse(std::string_view text) {
        auto parsed = url::Url::parse(text);
        EXPECT_TRUE(parsed.has_value()) << text;
        return parsed.value_or(*url::Url::parse("about:invalid"));
    }

    // Only the origin is kept, so the path plays no part: /other/page on the same host is as
    // internal as /korvalun.
    const url::Origin trusted = url::origin_of(parse("https://hosted.example/korvalun"));
    std::int64_t now_us = 0;
    // Added before each reading, so the first reading is one step and not zero. A minute between
    // readings is enough to refill a budget that gains one launch a second.
    std::int64_t step_us = 60'000'000;
    // Shared by pointer, so launchers made by separate launcher() calls still draw on the same
    // allowance.
    std::shared_ptr<LaunchBudget> budget = std::make_shared<LaunchBudget>();
    bool pool_open = true;
    // Empty means that the opener succeeds.
    std::optional<std::string> opener_error;
    std::vector<std::function<void()>> jobs;
    std::vector<std::string> opened;
    std::vector<Written> records;
};

// Each row has exactly one outcome: the navigation goes ahead, one address is opened, or the link
// is blocked and recorded.
struct Case {
    std::string_view target;
    bool internal;                      // the navigation goes ahead
    std::optional<std::string> opened;  // what reached the opener, normalised
    bool blocked;                       // the Blocked record was written
};

// Port 443 written out is still the trusted origin, while 8443, plain http and a subdomain are
// not. A blob address counts by the origin inside it, and credentials block a link even on the
// trusted host. The opener gets the normalised text: Elsewhere.Example/a/../b?token=x y becomes
// elsewhere.example/b?token=x%20y, with the host in lower case, the dots resolved and the space
// encoded.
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
    // One handler serves all rows, so they share one budget. Seven rows launch, more than the
    // burst of five, and only the minute between clock readings keeps the later ones from being
    // refused.
    const auto navigate = make_navigation_handler(trusted, launcher());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto target = parse(c.target);
        EXPECT_EQ(is_internal(target, trusted), c.internal);
        EXPECT_EQ(navigate(target, shell::Initiator::user), c.internal);
        // The handler has answered; the launch is still only a queued job.
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(jobs.size(), c.opened ? 1U : 0U);
        run_jobs();
        EXPECT_EQ(opened, c.opened ? std::vector{*c.opened} : std::vector<std::string>{});
        if (c.blocked) {
            // Stops the test here if the count is wrong, because the next lines index the first
            // record.
            ASSERT_EQ(records.size(), 1U);
            EXPECT_EQ(records[0].level, log::Level::warning);
            EXPECT_EQ(records[0].target, "app_lib::external_links");
            EXPECT_EQ(records[0].message, blocked);
        } else {
            // Internal pages and successful launches leave no record.
            EXPECT_TRUE(records.empty());
        }
        // Each row compares whole vectors, so nothing may remain from the row before; run_jobs()
        // has already emptied the queue.
        opened.clear();
        records.clear();
    }
}

// This handler is given no trusted origin, so a hosted page is sent to the desktop like any other
// web address. The answer is deny in both cases; what differs is whether a job is queued or a
// blocked record is written.
TEST_F(LinkPolicy, NewWindowAlwaysDeniedAndHostedPagesGoToTheDesktop) {
    const auto new_window = make_new_window_handler(launcher());
    EXPECT_EQ(new_window(parse("https://hosted.example/korvalun/help"), {}, shell::Initiator::user),
              shell::NewWindowAnswer::deny);
    EXPECT_EQ(new_window(parse("about:blank"), {}, shell::Initiator::user),
              shell::NewWindowAnswer::deny);
    run_jobs();
    EXPECT_EQ(opened, std::vector<std::string>{"https://hosted.example/korvalun/help"});
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].message, blocked);
}

TEST_F(LinkPolicy, LaunchFailureIsRecordedWithoutTheAddress) {
    const auto target = parse("https://elsewhere.example/reset?token=s3cr3t");
    // The error quotes the address twice, so removing only the first occurrence would fail the
    // test. The expected message keeps the words around both gaps, including the empty pair of
    // quotes.
    opener_error = "cannot open \"" + target.href() + "\": no handler for " + target.href();
    open(target, shell::Initiator::user, launcher());
    run_jobs();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, log::Level::warning);
    EXPECT_EQ(records[0].target, "app_lib::external_links");
    EXPECT_EQ(records[0].message,
              "Could not open external link: cannot open \"\": no handler for ");
}

// A pool that refuses the job is not treated as a launch failure: the opener is not reached and no
// warning is written.
TEST_F(LinkPolicy, JobRefusedAtShutdownIsDroppedQuietly) {
    pool_open = false;
    open(parse("https://elsewhere.example/"), shell::Initiator::user, launcher());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(records.empty());
}

TEST_F(LinkPolicy, WhatThePageStartedNeverLaunchesButIsDecidedAlike) {
    const auto navigate = make_navigation_handler(trusted, launcher());
    const auto new_window = make_new_window_handler(launcher());
    for (const std::string_view text :
         {"https://hosted.example/korvalun", "https://elsewhere.example/", "mailto:a@example.org",
          "tel:+358401234567", "javascript:alert(1)", "https://user@elsewhere.example/"}) {
        SCOPED_TRACE(text);
        const auto target = parse(text);
        // Who started the navigation does not change the answer, only whether a launch may follow.
        EXPECT_EQ(navigate(target, shell::Initiator::page), is_internal(target, trusted));
        EXPECT_EQ(new_window(target, {}, shell::Initiator::page), shell::NewWindowAnswer::deny);
    }
    // An empty queue is enough to show that nothing can reach the opener, so there is no need to
    // run it.
    EXPECT_TRUE(jobs.empty());
    // Refusals keep their record; the rest say that the user did not ask.
    std::size_t blocked_records = 0;
    // The hosted page goes ahead as a navigation and leaves no record there, but as a new window
    // it is an external link like the others. Hence four records from that handler against three.
    std::size_t unasked_records = 0;
    for (const auto& r : records) {
        blocked_records += r.message == blocked ? 1 : 0;
        unasked_records +=
            r.message == "External link not opened: the user did not ask for it" ? 1 : 0;
    }
    EXPECT_EQ(blocked_records, 2U + 2U);  // javascript and credentials, in both handlers
    EXPECT_EQ(unasked_records, 3U + 4U);  // three by navigation, four by new window
    // Rules out records of a third kind.
    EXPECT_EQ(records.size(), blocked_records + unasked_records);
}

// The presses fall at 0.1 s to 3.0 s. Five launch at once, and two more follow one and two seconds
// after the first press, at 1.1 s and 2.1 s. The next would be due at 3.1 s, after the last press,
// which makes seven.
TEST_F(LinkPolicy, LaunchesFromOnePressOrAHeldKeyAreBudgeted) {
    // Presses 100 ms apart: the first five launch, then one for each second that passes.
    step_us = 100'000;
    const auto navigate = make_navigation_handler(trusted, launcher());
    const auto new_window = make_new_window_handler(launcher());
    int launched = 0;
    for (int i = 0; i < 30; ++i) {
        const auto target = parse("https://elsewhere.example/" + std::to_string(i));
        // Both handlers draw on the one budget of their launcher.
        if (i % 2 == 0) {
            (void)navigate(target, shell::Initiator::user);
        } else {
            (void)new_window(target, {}, shell::Initiator::user);
        }
        // The jobs are never run here, so the length of the queue is the number of launches
        // granted so far.
        launched = static_cast<int>(jobs.size());
    }
    EXPECT_EQ(launched, LaunchBudget::burst + 2);  // 3 s in all: five, then two more
    // The thirtieth press is itself refused, so the newest record is the budget's.
    EXPECT_EQ(records.back().message,
              "External link not opened: too many links were opened at once");
}

// The burst is spent at 0 s and one launch returns at 1 s. By 3.5 s another 2.5 s have passed,
// which grants two and keeps the half second, so 4 s grants again. The long wait until 60 s still
// gives only five, because the allowance stops at the burst.
TEST(LaunchBudgetTest, RefillsOneASecondUpToTheBurst) {
    struct Step {
        std::int64_t at_us;
        bool granted;
    };
    const std::vector<Step> steps = {
        {0, true},          {0, true},          {0, true},           {0, true},
        {0, true},          {0, false},         {999'999, false},    {1'000'000, true},
        {1'000'001, false}, {3'500'000, true},  {3'500'000, true},   {3'500'000, false},
        {4'000'000, true},  {60'000'000, true}, {60'000'000, true},  {60'000'000, true},
        {60'000'000, true}, {60'000'000, true}, {60'000'000, false},
    };
    // One budget runs through all the steps, so each result depends on the rows before it and
    // their order matters.
    LaunchBudget budget;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(budget.take(steps[i].at_us), steps[i].granted);
    }
}

// Fields are kept by name from a fixed list, not removed by name, so attachments= and from= go as
// well as attach=. Empty fields are dropped: ?subject=a&&attach=/x& leaves ?subject=a. When no
// field is left the question mark goes too, while a fragment stays. An address of another scheme
// keeps its query untouched, even one with attach= in it.
TEST(HandedOnText, MailAddressesKeepOnlyTheFieldsOfAMessage) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"mailto:x@example.org?attach=/etc/passwd&attachment=file:///etc/shadow",
         "mailto:x@example.org"},
        {"mailto:x@example.org?subject=Hi&ATTACH=/etc/passwd&body=See%20you",
         "mailto:x@example.org?subject=Hi&body=See%20you"},
        {"mailto:x@example.org?Attachment=a&%61ttach=b&%41TTACHMENT=c&attach",
         "mailto:x@example.org"},
        {"mailto:x@example.org?attach%3D=x&body=1", "mailto:x@example.org?body=1"},
        {"mailto:x@example.org?attachments=a&attached=b&body=attach=1",
         "mailto:x@example.org?body=attach=1"},
        {"mailto:x@example.org?cc=y@example.org&attach=/x#frag",
         "mailto:x@example.org?cc=y@example.org#frag"},
        {"mailto:x@example.org?subject=a&&attach=/x&", "mailto:x@example.org?subject=a"},
        {"mailto:x@example.org", "mailto:x@example.org"},
        {"mailto:x@example.org?", "mailto:x@example.org"},
        {"https://elsewhere.example/?attach=/etc/passwd",
         "https://elsewhere.example/?attach=/etc/passwd"},
        // A line break or a space before a name, which a mail program may trim away.
        {"mailto:x@example.org?subject=x&attach=/etc/passwd&%0Aattach=y&%20attach=w&body=z",
         "mailto:x@example.org?subject=x&body=z"},
        // The six fields of a message in any letter case, as they were; the rest go.
        {"mailto:x@example.org?TO=a@example.org&Cc=b@example.org&BCC=c@example.org"
         "&In-Reply-To=%3Cid@example.org%3E&from=evil@example.org&x-mailer=1&Subject=%F0%9F%99%82",
         "mailto:x@example.org?TO=a@example.org&Cc=b@example.org&BCC=c@example.org"
         "&In-Reply-To=%3Cid@example.org%3E&Subject=%F0%9F%99%82"},
        // Only names as written: encoded, padded or broken names are not these fields.
        {"mailto:x@example.org?%73ubject=a&%20subject=b&subject%20=c&subject%0A=d&body",
         "mailto:x@example.org?body"},
        // A value is never decoded or split: it is the mail program's text.
        {"mailto:x@example.org?body=a%26attach%3D%2Fetc%2Fpasswd",
         "mailto:x@example.org?body=a%26attach%3D%2Fetc%2Fpasswd"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto target = url::Url::parse(text);
        // A row that does not parse ends the test, since the next check reads the parsed value.
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(handed_on_text(*target), expected);
    }
}

// Shows that open() applies the same field rule on the way to the opener, not only when
// handed_on_text() is called directly.
TEST_F(LinkPolicy, MailLinksReachTheOpenerWithoutAttachments) {
    open(parse("mailto:x@example.org?subject=Hi&attach=/etc/passwd"), shell::Initiator::user,
         launcher());
    run_jobs();
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:x@example.org?subject=Hi"});
}

}  // namespace
}  // namespace korvalun::external_links
