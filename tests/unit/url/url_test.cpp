#include "url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "url/host.h"

namespace korvalun::url {
namespace {

struct HrefCase {
    const char* input;
    const char* base;  // nullptr: no base
    const char* href;  // nullptr: the parse fails
};

std::optional<std::string> parse_href(std::string_view input, const char* base) {
    std::optional<Url> base_url;
    if (base != nullptr) {
        auto parsed = Url::parse(base);
        if (!parsed) {
            return std::nullopt;
        }
        base_url = *parsed;
    }
    auto parsed = Url::parse(input, base_url ? &*base_url : nullptr);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->href();
}

constexpr const char* kHttpBase = "http://example.org/foo/bar";
constexpr const char* kFileBase = "file:///C:/dir/file";

// Each row exercises a parser state or host form where a plausible implementation goes wrong.
const HrefCase kHrefCases[] = {
    // Pre-processing: outer C0/space trimmed, tab and newline removed everywhere.
    {"\t  http://ex\nample.org/a\tb  \x01", nullptr, "http://example.org/ab"},
    // Scheme: lower-cased; a non-scheme prefix starts over as a relative reference.
    {"HtTp://Example.ORG", nullptr, "http://example.org/"},
    {"a1+-.:rest", nullptr, "a1+-.:rest"},
    {":foo", kHttpBase, "http://example.org/foo/:foo"},
    {"1http://x/", kHttpBase, "http://example.org/foo/1http://x/"},
    // Special relative or authority / relative / relative slash.
    {"http:foo", kHttpBase, "http://example.org/foo/foo"},
    {"http:foo", nullptr, "http://foo/"},
    {"https:foo", kHttpBase, "https://foo/"},
    {"//other/x", kHttpBase, "http://other/x"},
    {R"(\\other\x)", kHttpBase, "http://other/x"},
    {"/abs", kHttpBase, "http://example.org/abs"},
    {"?q", kHttpBase, "http://example.org/foo/bar?q"},
    {"#f", kHttpBase, "http://example.org/foo/bar#f"},
    {"", "http://a/b?c#d", "http://a/b?c"},
    {"../../../x", "http://a/b/c/d", "http://a/x"},
    {"x", nullptr, nullptr},
    // Special authority slashes: any number of slashes and backslashes.
    {R"(http:\\/\host)", nullptr, "http://host/"},
    // Authority: credentials, percent-encoding, the last "@" wins.
    {"http://us er:p@ss:w@host/", nullptr, "http://us%20er:p%40ss%3Aw@host/"},
    {"http://:@host/", nullptr, "http://host/"},
    {"http://user:@host/", nullptr, "http://user@host/"},
    {"http://user@/x", nullptr, nullptr},
    {"http://@/x", nullptr, nullptr},
    // Port: leading zeros, default ports dropped, range, non-digits.
    {"http://h:0080/", nullptr, "http://h/"},
    {"https://h:443/", nullptr, "https://h/"},
    {"ws://h:80", nullptr, "ws://h/"},
    {"wss://h:443", nullptr, "wss://h/"},
    {"ftp://h:21", nullptr, "ftp://h/"},
    {"https://h:80/", nullptr, "https://h:80/"},
    {"sc://h:80/", nullptr, "sc://h:80/"},
    {"http://h:/", nullptr, "http://h/"},
    {"http://h:65535/", nullptr, "http://h:65535/"},
    {"http://h:65536/", nullptr, nullptr},
    {"http://h:1a/", nullptr, nullptr},
    {"http://:80/", nullptr, nullptr},
    // Domains: IDNA, upper case, full-width forms, forbidden code points.
    {"http://BÜCHER.example/", nullptr, "http://xn--bcher-kva.example/"},
    {"https://faß.ExAmPlE/", nullptr, "https://xn--fa-hia.example/"},
    {"http://\xE4\xBD\xA0\xE5\xA5\xBD/", nullptr, "http://xn--6qq79v/"},
    {"http://\xEF\xBD\x87\xEF\xBD\x8F.com/", nullptr, "http://go.com/"},
    {"http://www.foo\xE3\x80\x82"
     "bar.com/",
     nullptr, "http://www.foo.bar.com/"},
    {"http://ex%41mple.com/", nullptr, "http://example.com/"},
    {"http://a..b./", nullptr, "http://a..b./"},
    {"http://a%C2%ADb/", nullptr, "http://ab/"},
    {"http://%C2%AD/", nullptr, nullptr},
    {"http://xn--a.com/", nullptr, nullptr},
    {"http://a\xE2\x80\x8D"
     "b/",
     nullptr, nullptr},
    {"http://a b/", nullptr, nullptr},
    {"http://a%25b/", nullptr, nullptr},
    {"http://a<b/", nullptr, nullptr},
    {"http://\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.com/", nullptr, nullptr},
    // IPv4: numeric forms, overflow, and hosts that end in a number.
    {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
    {"http://127.1/", nullptr, "http://127.0.0.1/"},
    {"http://2130706433/", nullptr, "http://127.0.0.1/"},
    {"http://0300.0250.0.01/", nullptr, "http://192.168.0.1/"},
    {"http://%30x7f.0.0.1./", nullptr, "http://127.0.0.1/"},
    {"http://0x/", nullptr, "http://0.0.0.0/"},
    {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.1/", nullptr, "http://127.0.0.1/"},
    {"http://4294967295/", nullptr, "http://255.255.255.255/"},
    {"http://4294967296/", nullptr, nullptr},
    {"http://99999999999999999999999/", nullptr, nullptr},
    {"http://256.0.0.1/", nullptr, nullptr},
    {"http://1.2.3.4.5/", nullptr, nullptr},
    {"http://1.2.3.09/", nullptr, nullptr},
    {"http://foo.0x4/", nullptr, nullptr},
    {"http://0..0x300/", nullptr, nullptr},
    {"http://1.2.3.4x/", nullptr, "http://1.2.3.4x/"},
    {"sc://127.1/", nullptr, "sc://127.1/"},
    // IPv6: compression of the first longest zero run, embedded IPv4, failures.
    {"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
    {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
    {"http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/"},
    {"http://[1:0:1:0:1:0:1:0]/", nullptr, "http://[1:0:1:0:1:0:1:0]/"},
    {"http://[::]/", nullptr, "http://[::]/"},
    {"http://[ABCD::]/", nullptr, "http://[abcd::]/"},
    {"http://[::ffff:192.168.0.1]:8080/", nullptr, "http://[::ffff:c0a8:1]:8080/"},
    {"sc://[1::2]/", nullptr, "sc://[1::2]/"},
    {"http://[::1/", nullptr, nullptr},
    {"http://[1::2::3]/", nullptr, nullptr},
    {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr},
    {"http://[1:2:3:4:5:6:7]/", nullptr, nullptr},
    {"http://[::1.2.3]/", nullptr, nullptr},
    {"http://[::01.2.3.4]/", nullptr, nullptr},
    {"http://[:1]/", nullptr, nullptr},
    {"http://[]/", nullptr, nullptr},
    // Opaque hosts of non-special schemes.
    {"sc://\xC3\xB1/", nullptr, "sc://%C3%B1/"},
    {"sc://ExAmPlE%zz/", nullptr, "sc://ExAmPlE%zz/"},
    {"sc:///x", nullptr, "sc:///x"},
    {"sc://", nullptr, "sc://"},
    {"sc://a b/", nullptr, nullptr},
    {"sc://a^b/", nullptr, nullptr},
    // Paths: dot segments (also percent-encoded), encoding, backslashes.
    {"http://h/a/./b/../c", nullptr, "http://h/a/c"},
    {"http://h/a/%2e/b/%2E%2e/c/.%2E", nullptr, "http://h/a/"},
    {"http://h/a/..", nullptr, "http://h/"},
    {"http://h/a/...", nullptr, "http://h/a/..."},
    {"http://h/a\\b", nullptr, "http://h/a/b"},
    {"sc://h/a\\b", nullptr, "sc://h/a\\b"},
    {"http://h/ \"<>`{}|#", nullptr, "http://h/%20%22%3C%3E%60%7B%7D|#"},
    // "^" is in the path percent-encode set; an opaque path keeps it.
    {"foo://host/^", nullptr, "foo://host/%5E"},
    {"http://h/a^b?c^d#e^f", nullptr, "http://h/a%5Eb?c^d#e^f"},
    {"sc:a^b", nullptr, "sc:a^b"},
    {"http://h/\xC3\xA9%e9", nullptr, "http://h/%C3%A9%e9"},
    {"http://h/\xFF\xFE", nullptr, "http://h/%EF%BF%BD%EF%BF%BD"},
    {"sc:/a/..//b", nullptr, "sc:/.//b"},
    {"sc:/.//", nullptr, "sc:/.//"},
    // Query and fragment encode sets; the apostrophe only in special queries.
    {"http://h/?a b'\"<>#c d`", nullptr, "http://h/?a%20b%27%22%3C%3E#c%20d%60"},
    {"sc://h/?'", nullptr, "sc://h/?'"},
    {"http://h/#\xC2\xBB\x01x", nullptr, "http://h/#%C2%BB%01x"},
    // Opaque paths.
    {"mailto:User@Example.COM?subject=a b", nullptr, "mailto:User@Example.COM?subject=a%20b"},
    {"javascript:alert('x y')", nullptr, "javascript:alert('x y')"},
    {"data:text/plain,a\x7F\xC3\xA9#x y", nullptr, "data:text/plain,a%7F%C3%A9#x%20y"},
    {"sc:opaque  ?q", nullptr, "sc:opaque %20?q"},
    {"sc:a b #f", nullptr, "sc:a b%20#f"},
    {"#frag", "mailto:a@b", "mailto:a@b#frag"},
    {"x", "mailto:a@b", nullptr},
    {"", "about:blank", nullptr},
    // File URLs: hosts, localhost, Windows drive letters, base inheritance.
    {"file:///home/x", nullptr, "file:///home/x"},
    {"file://localhost/x", nullptr, "file:///x"},
    {"file://Host/x", nullptr, "file://host/x"},
    {"file:c:\\a\\b", nullptr, "file:///c:/a/b"},
    {"file://C|/a", nullptr, "file:///C:/a"},
    {"file:///C|/../..", nullptr, "file:///C:/"},
    {"file://host/C:/", nullptr, "file://host/C:/"},
    {"file:x", nullptr, "file:///x"},
    {"file:", nullptr, "file:///"},
    {"..", kFileBase, "file:///C:/"},
    {"/x", kFileBase, "file:///C:/x"},
    {"D|/x", kFileBase, "file:///D:/x"},
    {"//server/share", kFileBase, "file://server/share"},
    {"?q", kFileBase, "file:///C:/dir/file?q"},
    {"file:x", "file://host/dir/file", "file://host/dir/x"},
    {"file://1.2.3.4/C:/", nullptr, "file://1.2.3.4/C:/"},
    {"file://a%zz/", nullptr, nullptr},
};

TEST(UrlParse, HrefTable) {
    for (const HrefCase& c : kHrefCases) {
        const auto href = parse_href(c.input, c.base);
        if (c.href == nullptr) {
            EXPECT_FALSE(href.has_value()) << "input " << c.input << " gave " << href.value_or("");
        } else {
            EXPECT_EQ(href.value_or("<failure>"), c.href) << "input " << c.input;
        }
    }
}

TEST(UrlParse, GettersSplitTheRecord) {
    auto url = Url::parse("HTTPS://u%3A:p@[::1]:8443/a/b?c=d#e");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->username(), "u%3A");
    EXPECT_EQ(url->password(), "p");
    EXPECT_EQ(url->host(), "[::1]:8443");
    EXPECT_EQ(url->hostname(), "[::1]");
    EXPECT_EQ(url->port(), "8443");
    EXPECT_EQ(url->pathname(), "/a/b");
    EXPECT_EQ(url->search(), "?c=d");
    EXPECT_EQ(url->hash(), "#e");
    EXPECT_TRUE(url->has_credentials());

    // An empty query or fragment shows as "" in the getters but stays in href.
    auto empty = Url::parse("sc:/.//p?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->href(), "sc:/.//p?#");
    EXPECT_EQ(empty->pathname(), "//p");
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");
    EXPECT_TRUE(empty->query().has_value());

    auto mail = Url::parse("mailto:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->has_opaque_path());
    EXPECT_FALSE(mail->has_credentials());
    EXPECT_EQ(mail->host(), "");
    EXPECT_EQ(mail->pathname(), "someone@example.com");
}

TEST(UrlOrigin, TupleAndBlobAndOpaque) {
    const struct {
        const char* input;
        const char* origin;
    } cases[] = {
        {"https://Example.COM:443/x", "https://example.com"},
        {"http://example.com:8080/", "http://example.com:8080"},
        {"ws://[::1]:80/", "ws://[::1]"},
        {"ftp://1.2.3.4/", "ftp://1.2.3.4"},
        {"blob:https://example.com:443/uuid", "https://example.com"},
        {"blob:http://a:81/x?q", "http://a:81"},
        {"blob:ws://a/x", "null"},
        {"blob:ftp://a/x", "null"},
        {"blob:blob:https://a/", "null"},
        {"blob:not a url", "null"},
        {"file:///etc/passwd", "null"},
        {"data:,x", "null"},
        {"about:blank", "null"},
        {"sc://host/", "null"},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.input);
        ASSERT_TRUE(url) << c.input;
        EXPECT_EQ(origin_of(*url).serialize(), c.origin) << c.input;
    }

    const Url a = *Url::parse("https://EXAMPLE.com:443/a");
    const Url b = *Url::parse("blob:https://example.com/b");
    EXPECT_EQ(origin_of(a), origin_of(b));
    EXPECT_NE(origin_of(a), origin_of(*Url::parse("http://example.com/")));
    EXPECT_NE(origin_of(a), origin_of(*Url::parse("https://example.com:444/")));
    EXPECT_EQ(Origin::tuple("https", "example.com", 443), origin_of(a));
}

TEST(UrlOrigin, OpaqueOriginsAreUnique) {
    const Url data = *Url::parse("data:,x");
    const Origin first = origin_of(data);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is tested
    const Origin copy = first;
    EXPECT_TRUE(first.is_opaque());
    EXPECT_EQ(first, copy);
    EXPECT_NE(first, origin_of(data));
    EXPECT_NE(Origin::opaque(), Origin::opaque());
    EXPECT_NE(first, origin_of(*Url::parse("https://example.com/")));
}

TEST(UrlOverride, StatesUsedBySettersAndPatterns) {
    Url url = *Url::parse("https://example.com:8080/a?b#c");
    ASSERT_TRUE(url.parse_with_override("443", Url::State::port));
    EXPECT_EQ(url.href(), "https://example.com/a?b#c");
    ASSERT_TRUE(url.parse_with_override("BÜCHER.example", Url::State::hostname));
    EXPECT_EQ(url.hostname(), "xn--bcher-kva.example");
    EXPECT_FALSE(Url(url).parse_with_override("a:1", Url::State::hostname));
    EXPECT_FALSE(Url(url).parse_with_override("x", Url::State::port));
    // A special scheme cannot become a non-special one.
    ASSERT_TRUE(url.parse_with_override("sc:", Url::State::scheme_start));
    EXPECT_EQ(url.scheme(), "https");
    ASSERT_TRUE(url.parse_with_override("ws:", Url::State::scheme_start));
    EXPECT_EQ(url.href(), "ws://xn--bcher-kva.example/a?b#c");

    Url blank;
    ASSERT_TRUE(blank.parse_with_override("a b?#", Url::State::query));
    EXPECT_EQ(blank.query(), "a%20b?%23");
    ASSERT_TRUE(blank.parse_with_override("/x/../y z", Url::State::path_start));
    EXPECT_EQ(blank.pathname(), "/y%20z");
}

TEST(UrlHost, Ipv6SerialisationPicksFirstLongestRun) {
    EXPECT_EQ(serialize_ipv6({0, 0, 1, 0, 0, 0, 0, 1}), "0:0:1::1");
    EXPECT_EQ(serialize_ipv6({1, 0, 0, 1, 0, 0, 1, 1}), "1::1:0:0:1:1");
    EXPECT_EQ(serialize_ipv6({1, 0, 1, 1, 1, 1, 1, 1}), "1:0:1:1:1:1:1:1");
    EXPECT_EQ(serialize_ipv6({0, 0, 0, 0, 0, 0, 0, 0}), "::");
}

// Any byte string parses or fails; this mostly matters under the sanitizers.
TEST(UrlParse, ArbitraryBytesNeverCrash) {
    std::mt19937 random(12345);
    const std::string alphabet = std::string("/\\:@[]?#%.x0A|") + '\0' + "\t\xC3\xFF ";
    const char* bases[] = {nullptr, "http://a/b/c", "file:///C:/x", "sc://h/p", "mailto:x"};
    for (int i = 0; i < 3000; ++i) {
        std::string input = (i % 3 == 0) ? "http://" : (i % 3 == 1 ? "file:" : "");
        const int length = static_cast<int>(random() % 24);
        for (int j = 0; j < length; ++j) {
            input.push_back(alphabet[random() % alphabet.size()]);
        }
        const auto href = parse_href(input, bases[i % 5]);
        if (href) {
            // A serialisation must parse again to itself.
            EXPECT_EQ(parse_href(*href, nullptr).value_or("<failure>"), *href) << input;
        }
    }
}

}  // namespace
}  // namespace korvalun::url
