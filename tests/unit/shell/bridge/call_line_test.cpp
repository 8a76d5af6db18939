#include "shell/bridge/call_line.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace korvalun::shell {
namespace {

// A request as the page object writes it, its arguments a string of that many bytes.
std::shared_ptr<const char> request(const std::string& command, std::size_t arg_bytes,
                                    std::size_t* size) {
    const std::string text = R"({"args":")" + std::string(arg_bytes, 'x') + R"(","command":")" +
                             command + R"(","key":"ab"})";
    *size = text.size();
    char* copy = g_strdup(text.c_str());
    return {copy, [](const char* p) { g_free(const_cast<char*>(p)); }};
}

// What each routed message was: its command, or the text it was refused with.
struct Routed {
    std::vector<std::string> seen;
    CallLine::Route route() {
        return [this](Result<BridgeMessage> m) {
            seen.push_back(m ? m->command : "refused: " + m.error().message);
        };
    }
};

void take(CallLine& line, const std::string& command, std::size_t arg_bytes,
          CallLine::Route route) {
    std::size_t size = 0;
    auto text = request(command, arg_bytes, &size);
    line.take_text(std::move(text), size, std::move(route));
}

// Runs the interface thread's loop until the condition holds; the decodes run on the pool.
template <typename F>
void run_until(F done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
        if (g_main_context_iteration(nullptr, FALSE) == FALSE) {
            g_usleep(1000);
        }
    }
    ASSERT_TRUE(done());
}

TEST(CallLine, LaterSmallCallsWaitForEarlierLargeOnesAndAllRunInOrder) {
    auto line = std::make_shared<CallLine>();
    Routed routed;
    take(*line, "large", 2 << 20, routed.route());
    take(*line, "small", 8, routed.route());
    take(*line, "past the limit", max_bridge_message_bytes, routed.route());
    line->take(Result<BridgeMessage>(fail("unkeyed")), routed.route());
    take(*line, "medium", pool_decode_bytes, routed.route());
    take(*line, "last", 8, routed.route());
    // The first is still being decoded elsewhere, so nothing behind it may have run.
    EXPECT_TRUE(routed.seen.empty());
    run_until([&] { return routed.seen.size() == 6; });
    EXPECT_EQ(routed.seen, (std::vector<std::string>{"large", "small",
                                                     "refused: invalid bridge message: too large",
                                                     "refused: unkeyed", "medium", "last"}));
    EXPECT_FALSE(line->waiting());
    EXPECT_EQ(line->bytes_decoding(), 0U);
}

TEST(CallLine, AGoneDocumentOrWindowGetsNothingRoutedAndHoldsNothing) {
    // What a route holds (the call and its reply) goes as soon as its document does.
    auto held = std::make_shared<int>(0);
    auto holding = [&held](Routed& routed) {
        return [keep = held, inner = routed.route()](Result<BridgeMessage> m) mutable {
            inner(std::move(m));
        };
    };
    {
        auto line = std::make_shared<CallLine>();
        Routed routed;
        take(*line, "old document", 2 << 20, holding(routed));
        take(*line, "old small", 8, holding(routed));
        EXPECT_EQ(held.use_count(), 3);
        line->new_document();
        EXPECT_EQ(held.use_count(), 1);
        // The new document's first call is not held up by the old one's decode.
        take(*line, "new document", 8, routed.route());
        EXPECT_EQ(routed.seen, std::vector<std::string>{"new document"});
        run_until([&] { return line->bytes_decoding() == 0; });
        EXPECT_EQ(routed.seen, std::vector<std::string>{"new document"});
    }
    {
        auto line = std::make_shared<CallLine>();
        Routed routed;
        take(*line, "closing window", 2 << 20, holding(routed));
        EXPECT_EQ(held.use_count(), 2);
        line.reset();
        EXPECT_EQ(held.use_count(), 1);
        // The decode still ends and comes back to find nobody; give it the time to.
        for (int i = 0; i < 3000 && g_main_context_pending(nullptr) == FALSE; ++i) {
            g_usleep(1000);
        }
        while (g_main_context_iteration(nullptr, FALSE) != FALSE) {
        }
        EXPECT_TRUE(routed.seen.empty());
    }
}

}  // namespace
}  // namespace korvalun::shell
