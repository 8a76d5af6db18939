// The decisions the window's glue applies: which failure a load error is and what the page
// says, which answers become downloads, what a permission request gets, whose navigation it
// is, and which addresses are the hosted origin.
#include <gtest/gtest.h>

#include <string>

#include "shell/core/double_press.h"
#include "shell/core/download_decision.h"
#include "shell/core/load_failure.h"
#include "shell/core/origin.h"
#include "shell/core/permission_policy.h"
#include "shell/core/user_input.h"

namespace {

using namespace korvalun::shell;
using korvalun::url::Url;

// A failed parse is reported with EXPECT, since ASSERT_* returns without a value and does not
// compile in a function that returns one. The result is dereferenced either way, so callers pass
// only addresses that parse.
Url url(const char* text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

// The hosted address has the path /korvalun while the first case asks for /, so path, query and
// fragment play no part in the comparison. Host names compare without regard to case, and text
// that does not parse as an address is simply not hosted.
TEST(HostedOrigin, SchemeHostAndPortDecide) {
    const Url hosted = url("https://korvalun.example/korvalun");
    struct Case {
        const char* address;
        bool hosted;
    };
    const Case cases[] = {
        {"https://korvalun.example/", true},
        {"https://korvalun.example:443/other?x#y", true},  // a written default port is no port
        {"https://KORVALUN.example/", true},
        {"http://korvalun.example/", false},
        {"https://korvalun.example:8443/", false},
        {"https://sub.korvalun.example/", false},
        {"blob:https://korvalun.example/1234", false},  // no host of its own
        {"about:blank", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_hosted_origin(c.address, hosted), c.hosted) << c.address;
    }
}

// The verdict needs both the error and whether the machine is online. The same refused connection
// is offline in the first row and refused in the fourth, and only the online flag differs between
// them.
TEST(LoadFailure, ErrorsAreToldApartAsThePageExplainsThem) {
    using D = LoadError::Domain;
    using I = LoadError::Io;
    struct Case {
        LoadError error;
        bool online;
        FailureKind kind;
    };
    // The io part tells errors apart only where the domain is io; the rows of the other domains
    // leave it at other. An unreachable network or host counts as offline even while the machine
    // reports itself online.
    const Case cases[] = {
        {{D::io, I::refused}, false, FailureKind::offline},  // no network wins over the rest
        {{D::resolver, I::other}, true, FailureKind::name_not_found},
        {{D::tls, I::other}, true, FailureKind::certificate},
        {{D::io, I::refused}, true, FailureKind::refused},
        {{D::io, I::network_unreachable}, true, FailureKind::offline},
        {{D::io, I::host_unreachable}, true, FailureKind::offline},
        {{D::io, I::timed_out}, true, FailureKind::timed_out},
        {{D::io, I::connection_closed}, true, FailureKind::reset},
        {{D::io, I::partial_input}, true, FailureKind::reset},
        {{D::io, I::proxy}, true, FailureKind::proxy},
        {{D::io, I::invalid_data}, true, FailureKind::unreadable},
        {{D::io, I::other}, true, FailureKind::other},
        {{D::http_library, I::other}, true, FailureKind::unreadable},
        {{D::other, I::other}, true, FailureKind::other},
    };
    // The message prints the two enums as numbers, domain/io, to show which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(classify_failure(c.error, c.online), c.kind)
            << static_cast<int>(c.error.domain) << "/" << static_cast<int>(c.error.io);
    }
}

// The refused text is compared whole, blank line included, so a change of wording must be made
// here as well. The certificate text is checked only for its heading and for the missing promise
// of another try.
TEST(LoadFailure, TheTextNamesTheHostAndSaysWhatHappensNext) {
    const FailureText refused = failure_text(FailureKind::refused, "korvalun.example", true);
    EXPECT_EQ(refused.heading, "korvalun.example is not answering");
    EXPECT_EQ(refused.body,
              "The server korvalun.example refused the connection. It may be down or restarting. "
              "Your data on this computer is safe.\n\nKorvaLUN will try again by itself as soon "
              "as the network is back, or you can try again now.");
    const FailureText certificate = failure_text(FailureKind::certificate, "h.example", false);
    EXPECT_EQ(certificate.heading, "The connection to h.example is not secure");
    EXPECT_EQ(certificate.body.find("try again by itself"), std::string::npos);
    // The predicate and the text have to agree: a certificate failure is not retried, and its page
    // does not promise that it will be.
    EXPECT_FALSE(retries_by_itself(FailureKind::certificate));
    EXPECT_FALSE(retries_by_itself(FailureKind::process_gone));
    EXPECT_TRUE(retries_by_itself(FailureKind::timed_out));

    // The home address has a port that is not the default one for https, so the fallback host must
    // show it. An address without a host, such as about:blank, is named after home; one with a
    // host keeps its own.
    const Url home = url("https://korvalun.example:8443/korvalun");
    EXPECT_EQ(failure_host("https://other.example/x", home), "other.example");
    EXPECT_EQ(failure_host("about:blank", home), "korvalun.example:8443");
}

// Two things must hold together: a status that is an error, and a declared length of exactly 0. An
// undeclared length (nullopt) is not the same as 0, and 204 with length 0 is a proper answer, not
// a failure.
TEST(LoadFailure, OnlyAnErrorThatDeclaresNothingInItIsTheServersFailure) {
    EXPECT_TRUE(is_empty_error_answer(500, 0));
    EXPECT_TRUE(is_empty_error_answer(404, 0));
    EXPECT_FALSE(is_empty_error_answer(500, std::nullopt));  // may carry the server's words
    EXPECT_FALSE(is_empty_error_answer(500, 12));
    EXPECT_FALSE(is_empty_error_answer(204, 0));
    EXPECT_FALSE(is_empty_error_answer(0, 0));
}

// The facts are, in order: main frame, data: address, status, MIME type, Content-Disposition. The
// order of the checks matters: a 404 PDF is left to the engine although its type alone would make
// it a download, and a data: page is saved although text/html alone would be shown.
TEST(DownloadDecision, TopLevelAnswersThatAreNoPageAreSaved) {
    using A = ResponseAction;
    struct Case {
        ResponseFacts facts;
        A action;
    };
    // Type and disposition compare without regard to case, and blanks before the disposition are
    // skipped: "  Attachment; filename=x.html" turns even an HTML page into a download, while
    // "inline" does not.
    const Case cases[] = {
        {{true, false, 200, "text/html", ""}, A::leave_to_engine},
        {{true, false, 200, "Application/XHTML+XML", ""}, A::leave_to_engine},
        {{true, false, 200, "text/csv", ""}, A::download},
        {{true, false, 200, "", ""}, A::download},  // no type at all is no page
        {{true, false, 200, "text/html", "  Attachment; filename=x.html"}, A::download},
        {{true, false, 200, "text/html", "inline"}, A::leave_to_engine},
        {{true, false, 0, "application/pdf", ""}, A::download},  // file: and other non-HTTP
        {{true, false, 404, "application/pdf", ""}, A::leave_to_engine},  // stays a failure
        {{true, false, 204, "application/pdf", ""}, A::leave_to_engine},
        {{true, false, 205, "application/pdf", ""}, A::leave_to_engine},
        {{true, false, 302, "application/pdf", ""}, A::leave_to_engine},
        {{false, false, 200, "application/pdf", "attachment"}, A::leave_to_engine},  // frames
        {{true, true, 0, "text/html", ""}, A::download},  // a data: page is never shown
        {{false, true, 0, "text/html", ""}, A::ignore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decide_response(c.facts), c.action)
            << c.facts.main_frame << c.facts.data_address << " " << c.facts.status << " "
            << c.facts.mime_type << " " << c.facts.content_disposition;
    }
    // All three arguments must agree for the link to pass; each refused call below differs from
    // this one in a single argument.
    EXPECT_TRUE(lets_data_link_through("data", true, true));
    EXPECT_FALSE(lets_data_link_through("data", true, false));
    EXPECT_FALSE(lets_data_link_through("data", false, true));
    EXPECT_FALSE(lets_data_link_through("https", true, true));
}

// The store holds one granted and one denied answer for the origin. The camera is left without an
// answer on purpose, to reach the third outcome: ask for a request, prompt for a query.
TEST(PermissionPolicy, RequestsAndQueries) {
    const std::string origin = "https://korvalun.example";
    PermissionStore store;
    store.remember(origin, Feature::notifications, Answer::granted);
    store.remember(origin, Feature::geolocation, Answer::denied);
    using D = PermissionDecision;
    struct Request {
        std::optional<Feature> feature;
        bool hosted;
        D decision;
    };
    // Whether the page is hosted counts before the stored answer: the granted notifications are
    // denied as soon as hosted is false. A request that matches no known feature is denied even
    // for the hosted page, without asking.
    const Request requests[] = {
        {Feature::notifications, true, D::allow},
        {Feature::geolocation, true, D::deny},
        {Feature::camera, true, D::ask},
        {Feature::notifications, false, D::deny},  // a granted answer is the hosted page's only
        {Feature::camera, false, D::deny},
        {std::nullopt, true, D::deny},
    };
    for (const Request& r : requests) {
        EXPECT_EQ(decide_permission(r.feature, r.hosted, store, origin), r.decision)
            << (r.feature ? feature_name(*r.feature) : "none") << r.hosted;
    }
    using S = PermissionState;
    // A query gives the same three outcomes as a request, under the names the page sees. The last
    // two calls clear one flag each, and either one is enough to turn the stored grant into
    // denied.
    EXPECT_EQ(permission_state(Feature::notifications, true, true, store, origin), S::granted);
    EXPECT_EQ(permission_state(Feature::geolocation, true, true, store, origin), S::denied);
    EXPECT_EQ(permission_state(Feature::camera, true, true, store, origin), S::prompt);
    EXPECT_EQ(permission_state(Feature::notifications, false, true, store, origin), S::denied);
    EXPECT_EQ(permission_state(Feature::notifications, true, false, store, origin), S::denied);

    // A name outside the known set gives nullopt, which decide_permission answers with deny.
    EXPECT_EQ(queried_feature("notifications"), Feature::notifications);
    EXPECT_EQ(queried_feature("clipboard-read"), Feature::clipboard_read);
    EXPECT_EQ(queried_feature("midi"), std::nullopt);
    // The first flag stands for the microphone and the second for the camera; both together are a
    // feature of their own, not two requests. With the third flag set there is no feature, even
    // though the other two are set.
    EXPECT_EQ(media_feature(true, true, false), Feature::camera_and_microphone);
    EXPECT_EQ(media_feature(false, true, false), Feature::camera);
    EXPECT_EQ(media_feature(true, false, false), Feature::microphone);
    EXPECT_EQ(media_feature(true, true, true), std::nullopt);
}

// Times are in microseconds, handed in by the caller, so the test needs no clock and no waiting.
TEST(UserInput, APressCountsForOneNavigationAndItsRedirects) {
    using K = NavigationFacts::Kind;
    constexpr std::int64_t second = std::int64_t{1000} * 1000;
    UserInput input;
    const NavigationFacts click{K::link, false, true};
    EXPECT_EQ(input.classify(click, 5 * second), Initiator::page);  // no press yet
    input.pressed(10 * second);
    // A navigation judged to be the page's own does not use up the press: after this call and the
    // next, the click at 11 s still finds it.
    EXPECT_EQ(input.classify({K::link, false, false}, 10 * second), Initiator::page);  // a script
    EXPECT_EQ(input.classify({K::reload, false, true}, 10 * second), Initiator::page);
    EXPECT_EQ(input.classify(click, 11 * second), Initiator::user);
    EXPECT_EQ(input.classify(click, 11 * second), Initiator::page);  // the press is used up
    // The order is classify, load_went_ahead, load_started. The redirect then counts as the user's
    // at 20 s, ten seconds after the press, because it continues that load rather than resting on
    // the press itself.
    input.load_went_ahead(click, Initiator::user, 11 * second);
    input.load_started(11 * second);
    EXPECT_EQ(input.classify({K::other, true, false}, 20 * second), Initiator::user);
    EXPECT_EQ(input.classify({K::other, true, false}, 21 * second), Initiator::page);  // one chain

    input.pressed(30 * second);
    // Three seconds after the press is too late, while one second, as in the click above, is in
    // time.
    EXPECT_EQ(input.classify(click, 33 * second), Initiator::page);  // too late after the press
    input.pressed(40 * second);
    input.load_went_ahead(click, Initiator::user, 40 * second);
    input.load_started(40 * second);
    // Once the document is committed the load is over, so what claims to be its redirect one
    // second later is the page's doing.
    input.document_committed();
    EXPECT_EQ(input.classify({K::other, true, false}, 41 * second), Initiator::page);

    // The press at 40 s is still there to take: no click was classified after it, and
    // load_went_ahead does not use it up.
    EXPECT_TRUE(input.take_press_for_print(41 * second));
    EXPECT_FALSE(input.take_press_for_print(41 * second));  // one dialog for each press
}

}  // namespace

namespace {

// Times are in microseconds. 300 ms apart makes a pair and 700 ms does not. The repeat at 1450 ms
// neither counts nor breaks the line, so 1500 pairs with 1400. The press at 2700 would pair with
// 2800, only 100 ms later, had interrupt not dropped it; 2800 is then a first press, and 2900
// completes it.
TEST(DoublePress, TwoPressesCloseTogetherNotARepeatOrALateOne) {
    using korvalun::shell::DoublePress;
    constexpr std::int64_t ms = 1000;
    DoublePress escape;
    EXPECT_FALSE(escape.press(1000 * ms, false));
    EXPECT_TRUE(escape.press(1300 * ms, false));
    EXPECT_FALSE(escape.press(1400 * ms, false));  // a pair starts over
    EXPECT_FALSE(escape.press(1450 * ms, true));   // the key held down is no second press
    EXPECT_TRUE(escape.press(1500 * ms, false));
    EXPECT_FALSE(escape.press(2000 * ms, false));
    EXPECT_FALSE(escape.press(2700 * ms, false));  // too late: a first press again
    escape.interrupt();                            // another key between
    EXPECT_FALSE(escape.press(2800 * ms, false));
    EXPECT_TRUE(escape.press(2900 * ms, false));
}

}  // namespace
