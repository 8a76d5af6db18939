#include <gtest/gtest.h>

#include <string>

#include "url/pattern.h"

namespace {

using korvalun::url::Pattern;

enum class Expect { match, no_match, error };

struct Case {
    const char* pattern;
    const char* input;
    Expect expect;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.pattern << " vs " << c.input;
}

class PatternCases : public testing::TestWithParam<Case> {};

TEST_P(PatternCases, Decides) {
    const Case& c = GetParam();
    const auto pattern = Pattern::parse(c.pattern);
    if (c.expect == Expect::error) {
        EXPECT_FALSE(pattern.has_value());
        return;
    }
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->matches(std::string(c.input)), c.expect == Expect::match);
}

constexpr const char* app = "https://app.test/korvalun*";

INSTANTIATE_TEST_SUITE_P(
    Components, PatternCases,
    testing::Values(
        // No port named: only the default one, written or not.
        Case{app, "https://app.test/korvalun", Expect::match},
        Case{app, "https://app.test:443/korvalun", Expect::match},
        Case{app, "https://app.test:8443/korvalun", Expect::no_match},
        Case{"https://app.test:443/x", "https://app.test/x", Expect::match},
        Case{"https://app.test:8443/x", "https://app.test:8443/x", Expect::match},
        Case{"https://app.test:8443/x", "https://app.test/x", Expect::no_match},
        Case{app, "http://app.test/korvalun", Expect::no_match},
        Case{app, "https://other.test/korvalun", Expect::no_match},
        // A trailing "*" takes any rest, with or without a slash; "/*" needs the slash.
        Case{app, "https://app.test/korvalun/", Expect::match},
        Case{app, "https://app.test/korvalun/a/b", Expect::match},
        Case{app, "https://app.test/korvalun-x", Expect::match},
        Case{app, "https://app.test/", Expect::no_match},
        Case{app, "https://app.test/other/korvalun", Expect::no_match},
        Case{"https://app.test/korvalun/*", "https://app.test/korvalun", Expect::no_match},
        Case{"https://app.test/korvalun/*", "https://app.test/korvalun/", Expect::match},
        // Left-out components are wildcards: credentials, query, fragment, even the path.
        Case{app, "https://app.test/korvalun?a=1#top", Expect::match},
        Case{app, "https://u:p@app.test/korvalun", Expect::match},
        Case{"https://app.test", "https://app.test/any/path?q", Expect::match},
        // A query or fragment the pattern names is matched; naming the fragment makes the
        // query before it empty, while a named query leaves the fragment open.
        Case{"https://app.test/?q=1", "https://app.test/?q=1#f", Expect::match},
        Case{"https://app.test/?q=1", "https://app.test/?q=2", Expect::no_match},
        Case{"https://app.test/#top", "https://app.test/#top", Expect::match},
        Case{"https://app.test/#top", "https://app.test/?q#top", Expect::no_match},
        // Paths are case-sensitive, hosts and schemes are not.
        Case{app, "https://app.test/KORVALUN", Expect::no_match},
        Case{"HTTPS://APP.Test/korvalun", "https://app.test/korvalun", Expect::match},
        // Literals are canonicalised the way the parser treats the address.
        Case{"https://app.test/a/./b/../c", "https://app.test/a/c", Expect::match},
        Case{"https://app.test/caf\xC3\xA9", "https://app.test/caf%C3%A9", Expect::match},
        Case{"https://b\xC3\xBC\x63her.test/", "https://xn--bcher-kva.test/", Expect::match},
        Case{"https://0x7f.1/", "https://127.0.0.1/", Expect::match},
        Case{"https://[\\:\\:1]/", "https://[::1]/", Expect::match},
        Case{"https://app.test/\\:x", "https://app.test/:x", Expect::match},
        // Named groups stop at the component's separator; "*" does not.
        Case{"https://app.test/u/:id", "https://app.test/u/42", Expect::match},
        Case{"https://app.test/u/:id", "https://app.test/u/", Expect::no_match},
        Case{"https://app.test/u/:id", "https://app.test/u/4/2", Expect::no_match},
        Case{"https://app.test/:name.html", "https://app.test/index.html", Expect::match},
        Case{"https://:sub.app.test/", "https://a.app.test/", Expect::match},
        Case{"https://:sub.app.test/", "https://a.b.app.test/", Expect::no_match},
        Case{"https://*.app.test/", "https://a.b.app.test/", Expect::match},
        Case{"*://app.test/*", "wss://app.test/x", Expect::match},
        Case{"data\\:text/*", "data:text/plain,hi", Expect::match},
        // An input that is not a URL matches nothing.
        Case{app, "not a url", Expect::no_match},
        // Syntax outside literals, "*" and ":name" is refused, never half understood.
        Case{"https://app.test/:id(\\d+)", "", Expect::error},
        Case{"https://app.test/(.*)", "", Expect::error},
        Case{"https://app.test/:id?", "", Expect::error},
        Case{"https://app.test/foo+", "", Expect::error},
        Case{"https://app.test/**", "", Expect::error},
        Case{"https://app.test/{foo}", "", Expect::error},
        Case{"https://app.test/:a/:a", "", Expect::error},
        Case{"https://app.test/x\\", "", Expect::error},
        Case{"https://ex ample.test/", "", Expect::error},
        Case{"https://app.test:99999/", "", Expect::error}, Case{"/korvalun*", "", Expect::error}));

}  // namespace
