#include "shell/core/call_order.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvalun::shell {
namespace {

// Calls 0..n-1 arrive in that order and are read in the order given; after each read, the
// calls whose steps have run so far.
struct OrderCase {
    const char* name;
    std::vector<int> read_order;
    std::vector<std::vector<int>> ran_after_each;
};

TEST(CallOrder, StepsRunInArrivalOrderWhateverOrderTheCallsAreReadIn) {
    const std::vector<OrderCase> cases = {
        {"read as they came", {0, 1, 2}, {{0}, {0, 1}, {0, 1, 2}}},
        {"the first read last", {2, 1, 0}, {{}, {}, {0, 1, 2}}},
        {"a large call in the middle", {0, 2, 1}, {{0}, {0}, {0, 1, 2}}},
        {"the first read first, then backwards", {0, 3, 2, 1}, {{0}, {0}, {0}, {0, 1, 2, 3}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallOrder order;
        std::vector<CallOrder::Ticket> tickets;
        for (std::size_t i = 0; i < c.read_order.size(); ++i) {
            tickets.push_back(order.arrive());
        }
        std::vector<int> ran;
        for (std::size_t i = 0; i < c.read_order.size(); ++i) {
            const int call = c.read_order[i];
            order.ready(tickets[static_cast<std::size_t>(call)],
                        [&ran, call] { ran.push_back(call); });
            EXPECT_EQ(ran, c.ran_after_each[i]) << "after reading call " << call;
        }
        EXPECT_FALSE(order.waiting());
    }
}

TEST(CallOrder, AGoneDocumentsCallsNeverRunAndTheNextDocumentIsNotHeldUp) {
    CallOrder order;
    std::vector<std::string> ran;
    const auto large = order.arrive();
    const auto small = order.arrive();
    order.ready(small, [&] { ran.push_back("old small"); });
    EXPECT_EQ(order.size(), 2U);

    order.clear();  // a new document while the large call is still being read
    EXPECT_FALSE(order.waiting());
    const auto next = order.arrive();
    order.ready(next, [&] { ran.push_back("new"); });
    // The old large call is read only now, and its place, and its step, are gone.
    order.ready(large, [&] { ran.push_back("old large"); });
    order.ready(small, [&] { ran.push_back("old small again"); });
    EXPECT_EQ(ran, std::vector<std::string>{"new"});
    EXPECT_FALSE(order.waiting());
}

TEST(CallOrder, AStepThatSpinsTheLoopOrFailsKeepsTheLineWhole) {
    CallOrder order;
    std::vector<std::string> ran;
    const auto first = order.arrive();
    const auto second = order.arrive();
    const auto third = order.arrive();
    order.ready(third, [&] { ran.push_back("third"); });
    order.ready(second, [&] { throw std::runtime_error("a step that failed"); });
    // The first call's step runs a nested loop in which a new call arrives and is read: it
    // goes behind the calls already in line, not before them.
    order.ready(first, [&] {
        ran.push_back("first");
        const auto nested = order.arrive();
        order.ready(nested, [&] { ran.push_back("nested"); });
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third", "nested"}));
    EXPECT_FALSE(order.waiting());

    // A step that ends the document stops the calls that were behind it.
    const auto ending = order.arrive();
    const auto behind = order.arrive();
    order.ready(behind, [&] { ran.push_back("behind"); });
    order.ready(ending, [&] { order.clear(); });
    EXPECT_EQ(ran.back(), "nested");
    EXPECT_FALSE(order.waiting());
}

}  // namespace
}  // namespace korvalun::shell
