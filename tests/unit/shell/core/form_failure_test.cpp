#include <gtest/gtest.h>

#include <string>

#include "shell/core/load_failure.h"

using korvalun::shell::FailureKind;
using korvalun::shell::form_failure_text;
using korvalun::shell::form_retry_note;

// Saying "not sent" when the server may have had the form invites sending it twice; saying
// "may not have been sent" when it certainly was not only worries. Only a failure before any
// connection is certain.
TEST(FormFailure, SaysNotSentOnlyWhenTheServerWasNeverReached) {
    struct Case {
        FailureKind kind;
        bool certainly_not_sent;
    };
    const Case cases[] = {
        {FailureKind::offline, true},     {FailureKind::name_not_found, true},
        {FailureKind::refused, true},     {FailureKind::proxy, true},
        {FailureKind::certificate, true}, {FailureKind::reset, false},
        {FailureKind::timed_out, false},  {FailureKind::server_error, false},
        {FailureKind::unreadable, false}, {FailureKind::process_gone, false},
        {FailureKind::other, false},
    };
    for (const Case& c : cases) {
        const auto text = form_failure_text(c.kind, "example.org:8443");
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(text.heading, c.certainly_not_sent ? "Your form was not sent"
                                                     : "Your form may not have been sent");
        // The failure's own words come first, with the host, then what became of the form.
        const auto own = korvalun::shell::failure_text(c.kind, "example.org:8443", false).body;
        EXPECT_EQ(text.body.rfind(own, 0), 0U) << text.body;
        EXPECT_NE(text.body.find("still in the form"), std::string::npos) << text.body;
        EXPECT_EQ(text.body.find("%s"), std::string::npos) << text.body;
    }
}

TEST(FormFailure, TheNoteNeverPromisesToSend) {
    EXPECT_EQ(form_retry_note({FailureKind::offline, false, 8}),
              "KorvaLUN will show the form again as soon as the network is back. It never sends "
              "a form by itself.");
    EXPECT_EQ(form_retry_note({FailureKind::refused, true, 1}),
              "KorvaLUN will check whether the server answers again in 1 second. It never "
              "sends a form by itself.");
    EXPECT_EQ(form_retry_note({FailureKind::refused, true, 16}),
              "KorvaLUN will check whether the server answers again in 16 seconds. It never "
              "sends a form by itself.");
    EXPECT_EQ(form_retry_note({FailureKind::refused, true, 0}),
              "KorvaLUN is checking whether the server answers again.");
}
