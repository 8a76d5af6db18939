/*
 * Checks which commands a page may call, judged by the page's URL, the window it sits in and the
 * command name. The cases share one list, built from the app URL and the storage command's name,
 * and decide() parses a page and asks the shell for its verdict against that list. The table adds
 * a second check where the list says yes to storage_info: the command's own origin test, which can
 * still turn the page down. The other cases count the grants against the command table, feed bad
 * URLs to the list builder and match labels against glob patterns.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "config/config.h"
#include "shell/core/access.h"
#include "shell/stdapi/std_commands.h"
#include "storage_info/storage_info.h"

namespace {

using korvalun::shell::AccessList;
using korvalun::shell::AccessRequest;
using korvalun::url::Url;

// The bare origin is what origin_allowed() is given to compare with; the list and the front end
// are built from the longer URL with the path.
constexpr const char* hosted = "https://app.test";
constexpr const char* app_url = "https://app.test/korvalun";

// Built on first use and then shared, so the tests must treat it as read-only. A failed build is
// reported once and leaves an empty list behind, so the rows that expect a grant fail as well
// instead of the program stopping.
const AccessList& list() {
    static const AccessList built = [] {
        auto result =
            korvalun::config::build_access_list(app_url, korvalun::storage_info::command_name);
        EXPECT_TRUE(result.has_value()) << result.error().message;
        return result.value_or(AccessList{});
    }();
    return built;
}

// Dereferenced without a check because app_url is a constant of this test; if you change it, it
// must still parse.
const Url& front_end() {
    static const Url url = *Url::parse(app_url);
    return url;
}

// A granted query of the standard API, taken from the one command table.
std::string standard_query() {
    // Takes the first granted entry, so the table does not depend on a particular command name.
    // With no granted entry the result is an empty name, and the "std" rows that expect a grant
    // then fail.
    for (const auto& command : korvalun::shell::standard_commands()) {
        if (command.granted) {
            return std::string(command.name);
        }
    }
    return "";
}

// The page must be a URL that parses, since it is dereferenced after the check. The table varies
// the window label and leaves the webview at "main".
bool decide(const std::string& page, const std::string& command, const char* window = "main",
            const char* webview = "main") {
    const auto url = Url::parse(page);
    EXPECT_TRUE(url.has_value()) << page;
    return korvalun::shell::allowed(list(), front_end(),
                                    AccessRequest{command, window, webview, *url});
}

// Two gates decide a call, so a plain yes or no is not enough: a page can pass the list and still
// be turned down by the command itself.
enum class Outcome {
    allowed,              // the list lets it through and the command serves the page
    allowed_then_origin,  // the list lets it through; storage_info answers unsupported_origin
    refused,
};

struct Row {
    const char* page;
    const char* command;  // "std" stands for a granted standard query
    const char* window;
    Outcome outcome;
};

TEST(AccessDecision, Table) {
    // The rows show two scopes. A standard query is granted to the whole origin, so it survives a
    // change of path but not of scheme, host or port. storage_info also needs the app path,
    // compared with case: /korvalun/deeper/page passes and /KORVALUN does not. /korvalun-x gets
    // through the list because its path starts with the same text, and the origin test then
    // refuses it. Port 443 is the https default and is dropped on parsing, so that row equals the
    // plain URL.
    const Row rows[] = {
        {app_url, "storage_info", "main", Outcome::allowed},
        {"https://app.test/korvalun/", "storage_info", "main", Outcome::allowed},
        {"https://app.test/korvalun/deeper/page", "storage_info", "main", Outcome::allowed},
        {"https://app.test/korvalun?tab=1", "storage_info", "main", Outcome::allowed},
        {"https://app.test/korvalun#top", "storage_info", "main", Outcome::allowed},
        {"https://app.test:443/korvalun", "storage_info", "main", Outcome::allowed},
        {"https://app.test/korvalun-x", "storage_info", "main", Outcome::allowed_then_origin},
        {"https://app.test/korvalun", "std", "main", Outcome::allowed},
        {"https://app.test/", "storage_info", "main", Outcome::refused},
        {"https://app.test/", "std", "main", Outcome::allowed},
        {"https://app.test/elsewhere", "storage_info", "main", Outcome::refused},
        {"https://app.test/elsewhere", "std", "main", Outcome::allowed},
        {"https://app.test/KORVALUN", "storage_info", "main", Outcome::refused},
        {"https://app.test/KORVALUN", "std", "main", Outcome::allowed},
        {"https://other.test/korvalun", "storage_info", "main", Outcome::refused},
        {"https://other.test/korvalun", "std", "main", Outcome::refused},
        {"http://app.test/korvalun", "storage_info", "main", Outcome::refused},
        {"http://app.test/korvalun", "std", "main", Outcome::refused},
        {"https://app.test:8443/korvalun", "storage_info", "main", Outcome::refused},
        {"https://app.test:8443/korvalun", "std", "main", Outcome::refused},
        {app_url, "Storage_info", "main", Outcome::refused},
        {app_url, "storage_info ", "main", Outcome::refused},
        {app_url, "no_such_command", "main", Outcome::refused},
        {app_url, "", "main", Outcome::refused},
        {app_url, "storage_info", "second", Outcome::refused},
        {app_url, "storage_info", "main2", Outcome::refused},
        {app_url, "std", "Main", Outcome::refused},
    };
    // An assertion that ends the test, because the loop dereferences this value for its
    // storage_info rows.
    const auto hosted_url = Url::parse(hosted);
    ASSERT_TRUE(hosted_url.has_value());
    for (const Row& row : rows) {
        const std::string command =
            std::string(row.command) == "std" ? standard_query() : row.command;
        SCOPED_TRACE(std::string(row.page) + " " + command + " in " + row.window);
        const bool let_through = decide(row.page, command, row.window);
        EXPECT_EQ(let_through, row.outcome != Outcome::refused);
        // Refused rows have no second verdict to compare, and standard queries do not go through
        // this origin test. For /korvalun-x let_through is true while the outcome is
        // allowed_then_origin, so origin_allowed() must return false.
        if (command == "storage_info" && let_through) {
            EXPECT_EQ(korvalun::storage_info::origin_allowed(*Url::parse(row.page), *hosted_url),
                      row.outcome == Outcome::allowed);
        }
    }
}

TEST(AccessDecision, RefusalNamesTheCommandAsSent) {
    EXPECT_EQ(korvalun::shell::refusal_text("storage_info"),
              "Command storage_info not allowed by ACL");
    // The two spaces are intended: one is the trailing space of the name as sent, the other
    // belongs to the sentence.
    EXPECT_EQ(korvalun::shell::refusal_text("Storage_info "),
              "Command Storage_info  not allowed by ACL");
}

TEST(AccessList, GrantsExactlyTheDefaultSets) {
    // The sizes add up to the total checked below: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 = 92.
    // Granting or withdrawing a standard command means changing its set's number here, the 92 and
    // the 93.
    const std::map<korvalun::shell::CommandSet, std::size_t> expected_sizes = {
        {korvalun::shell::CommandSet::application, 8}, {korvalun::shell::CommandSet::events, 4},
        {korvalun::shell::CommandSet::images, 5},      {korvalun::shell::CommandSet::menus, 22},
        {korvalun::shell::CommandSet::paths, 8},       {korvalun::shell::CommandSet::resources, 1},
        {korvalun::shell::CommandSet::tray, 12},       {korvalun::shell::CommandSet::webviews, 4},
        {korvalun::shell::CommandSet::windows, 28},
    };
    std::map<korvalun::shell::CommandSet, std::size_t> sizes;
    std::set<std::string> granted;
    for (const auto& command : korvalun::shell::standard_commands()) {
        if (command.granted) {
            ++sizes[command.set];
            // insert() reports false for a name already present, so a duplicate is named here
            // rather than showing up only as a wrong total.
            EXPECT_TRUE(granted.insert(std::string(command.name)).second)
                << "listed twice: " << command.name;
            EXPECT_TRUE(decide(app_url, std::string(command.name))) << command.name;
        } else {
            // The commands that change windows exist, but no page may call them.
            EXPECT_FALSE(decide(app_url, std::string(command.name))) << command.name;
        }
    }
    EXPECT_EQ(sizes, expected_sizes);
    EXPECT_EQ(granted.size(), 92U);
    // The list holds those and storage_info, nothing else, each with one grant.
    EXPECT_EQ(list().allowed.size(), 93U);
    for (const auto& [name, grants] : list().allowed) {
        EXPECT_EQ(grants.size(), 1U) << name;
        EXPECT_TRUE(name == "storage_info" || granted.contains(name)) << name;
    }
    EXPECT_TRUE(list().denied.empty());
    EXPECT_TRUE(list().covers_own_commands);
}

TEST(AccessList, BrokenPatternFailsTheBuild) {
    // The URL is read as a pattern, and this one holds a regular-expression group, which the
    // builder must refuse. The next one fails on the space in its host.
    EXPECT_FALSE(korvalun::config::build_access_list("https://app.test/:id(\\d+)", "storage_info")
                     .has_value());
    EXPECT_FALSE(korvalun::config::build_access_list("https://bad host/korvalun", "storage_info")
                     .has_value());
}

TEST(Glob, Labels) {
    struct GlobRow {
        const char* glob;
        const char* label;
        bool matches;
    };
    // Some rows pin edge cases. "*" also matches an empty label, but "win-*" still needs the
    // hyphen, so "win" fails. "*a*b" matches "xaab" with the stars taking "x" and "a", and fails
    // on "xaba" because nothing may follow the final b. A "]" right after "[" is a member of the
    // set, and a backslash makes the star literal.
    const GlobRow rows[] = {
        {"main", "main", true},   {"main", "Main", false},  {"main", "main2", false},
        {"main", "", false},      {"*", "", true},          {"*", "any", true},
        {"win-*", "win-3", true}, {"win-*", "win", false},  {"w?n", "win", true},
        {"w?n", "wn", false},     {"*a*b", "xaab", true},   {"*a*b", "xaba", false},
        {"[a-c]x", "bx", true},   {"[!a-c]x", "bx", false}, {"[!a-c]x", "dx", true},
        {"\\*", "*", true},       {"\\*", "a", false},      {"[]]", "]", true},
    };
    for (const auto& row : rows) {
        const auto glob = korvalun::shell::Glob::parse(row.glob);
        ASSERT_TRUE(glob.has_value()) << row.glob;
        EXPECT_EQ(glob->matches(row.label), row.matches) << row.glob << " vs " << row.label;
    }
    // An unclosed bracket and a trailing backslash are parse errors, not patterns that match
    // nothing.
    EXPECT_FALSE(korvalun::shell::Glob::parse("main[").has_value());
    EXPECT_FALSE(korvalun::shell::Glob::parse("main\\").has_value());
}

}  // namespace
