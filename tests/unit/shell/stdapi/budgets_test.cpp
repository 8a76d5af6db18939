#include <string>

#include "helpers.h"
#include "shell/stdapi/budgets.h"

namespace korvalun::shell::stdapi::testing {
namespace {

using nlohmann::json;

// Listeners of both kinds share one ceiling per document; one event's payload times the
// listeners it goes to has one too, checked before anything is written for them.
TEST_F(StdApi, ListenersAndEventsHaveBudgets) {
    ASSERT_TRUE(call("app.listen", {{"event", "window.resized"}, {"handler", 1}}).has_value());
    for (std::size_t h = 2; h <= max_document_listeners; ++h)
        ASSERT_TRUE(call("event.listen", {{"event", "wide"}, {"handler", h}}).has_value()) << h;
    for (const char* command : {"event.listen", "app.listen"}) {
        check({command,
               {{"event", "window.resized"}, {"handler", 5000}},
               nullptr,
               "the page has 1000 listeners, as many as it may"});
    }
    // 999 listeners of "wide": 70,000 bytes each is past 64 MiB in all, 60,000 is not.
    const json past = {{"event", "wide"}, {"payload", std::string(70000, 'p')}};
    const json within = {{"event", "wide"}, {"payload", std::string(60000, 'p')}};
    check({"event.emit", past, nullptr, "at most 64 MiB to all its listeners together"});
    check({"event.emit_to",
           {{"target", "main"}, {"event", "wide"}, {"payload", past["payload"]}},
           nullptr,
           "at most 64 MiB"});
    check({"event.emit", within, nullptr});
    // Without listeners of that name nothing is written: no budget to pass.
    check({"event.emit", {{"event", "nobody"}, {"payload", past["payload"]}}, nullptr});
    check({"event.emit_to",
           {{"target", "elsewhere"}, {"event", "wide"}, {"payload", past["payload"]}},
           nullptr});
    // Removing one makes room for one.
    check({"event.unlisten", {{"handler", 2}}, nullptr});
    check({"event.listen", {{"event", "x"}, {"handler", 5000}}, 5000});
    check({"event.listen", {{"event", "x"}, {"handler", 5001}}, nullptr, "1000 listeners"});
}

// Every text a page passes is bounded, whatever the command does with it.
TEST_F(StdApi, TextArgumentsAreBounded) {
    const std::string longest(max_text_bytes, 't');
    const std::string past(max_text_bytes + 1, 't');
    Answer item = call("menu.new_item", {{"text", longest}, {"id", longest}});
    ASSERT_TRUE(item.has_value()) << item.error();
    Answer menu = call("menu.new");
    ASSERT_TRUE(menu.has_value());
    const std::string too_long = " is longer than 4096 bytes, the most a text argument may hold";
    const Case cases[] = {
        {"menu.new_item", {{"text", past}}, nullptr, "argument \"text\"" + too_long},
        {"menu.new_check_item",
         {{"text", "a"}, {"id", past}},
         nullptr,
         "argument \"id\"" + too_long},
        {"menu.set_text",
         {{"item", *item}, {"text", past}},
         nullptr,
         "argument \"text\"" + too_long},
        {"menu.get", {{"menu", *menu}, {"id", past}}, nullptr, "argument \"id\"" + too_long},
        {"menu.text", {{"item", *item}}, longest},
        {"path.normalize", {{"path", "/" + past}}, nullptr, "argument \"path\"" + too_long},
        {"path.basename",
         {{"path", "/a"}, {"suffix", past}},
         nullptr,
         "argument \"suffix\"" + too_long},
        {"path.join", {{"paths", {"/a", past}}}, nullptr, "argument \"paths\"" + too_long},
        {"event.emit_to",
         {{"target", past}, {"event", "x"}},
         nullptr,
         "argument \"target\"" + too_long},
        // Event names keep their own, shorter bound.
        {"event.listen", {{"event", past}, {"handler", 1}}, nullptr, "argument \"event\""},
    };
    for (const Case& c : cases)
        check(c);
}

}  // namespace
}  // namespace korvalun::shell::stdapi::testing
