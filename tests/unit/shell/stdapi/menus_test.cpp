/*
 * Runs the menu and resource commands without a display and compares their answers and refusals
 * with expected ones. `make` creates a resource and hands back its id, which later calls pass as
 * an argument, and `ids` reads a menu's order back. The model behind the commands carries over
 * from call to call within a test, so table rows build on the rows above them and their order
 * matters. The fixture resets that model between tests.
 */
#include "helpers.h"

#include <string>
#include <vector>

namespace korvalun::shell::stdapi::testing {
namespace {

using nlohmann::json;

// A refused command records a failure but does not stop the test: the caller goes on with id 0, so
// later mismatches may only be echoes of the first one.
std::uint64_t make(const std::string& command, const json& args = json::object()) {
    Answer a = call(command, args);
    EXPECT_TRUE(a.has_value()) << command << ": " << a.error();
    return a.has_value() ? a->get<std::uint64_t>() : 0;
}

// Lists the direct children only, in display order. An item inside a submenu does not show up
// here, which is why "deep" is absent while it sits in `more`.
json ids(std::uint64_t menu) {
    Answer a = call("menu.items", {{"menu", menu}});
    EXPECT_TRUE(a.has_value());
    json out = json::array();
    for (const json& item : *a)
        out.push_back(item["id"]);
    return out;
}

TEST_F(StdApi, MenuModel) {
    std::uint64_t menu = make("menu.new");
    std::uint64_t open = make("menu.new_item", {{"text", "Open"}, {"id", "open"}});
    std::uint64_t dark =
        make("menu.new_check_item", {{"text", "Dark"}, {"id", "dark"}, {"checked", true}});
    std::uint64_t sep = make("menu.new_separator");
    std::uint64_t more = make("menu.new_submenu", {{"text", "More"}, {"id", "more"}});
    std::uint64_t deep =
        make("menu.new_item", {{"text", "Deep"}, {"id", "deep"}, {"enabled", false}});
    std::uint64_t image =
        make("image.from_rgba", {{"width", 1}, {"height", 1}, {"rgba", {0, 0, 0, 0}}});
    std::uint64_t icon = make("menu.new_icon_item", {{"text", "Pic"}, {"icon", image}});
    std::uint64_t outer = make("menu.new_submenu", {{"text", "Outer"}});
    std::uint64_t inner = make("menu.new_submenu", {{"text", "Inner"}});

    // The first rows build the menu step by step: append gives [open, more], prepend gives [dark,
    // open, more], and inserting `sep` at 3 is allowed because a position equal to the item count
    // means the end. With four items, 5 is refused. A refused insert leaves `icon` without a
    // parent, so it can still be appended at the end of the test. The `outer` and `inner` rows
    // cover a direct and an indirect cycle. "menu.get" finds "deep" through the submenu and
    // answers null, not an error, for an unknown id.
    const Case cases[] = {
        {"menu.append", {{"menu", menu}, {"item", open}}, nullptr},
        {"menu.append", {{"menu", menu}, {"item", more}}, nullptr},
        {"menu.prepend", {{"menu", menu}, {"item", dark}}, nullptr},
        {"menu.insert", {{"menu", menu}, {"item", sep}, {"position", 3}}, nullptr},
        {"menu.insert", {{"menu", menu}, {"item", icon}, {"position", 5}}, nullptr, "past the end"},
        {"menu.append", {{"menu", more}, {"item", deep}}, nullptr},
        {"menu.append", {{"menu", more}, {"item", open}}, nullptr, "already in a menu"},
        {"menu.append", {{"menu", outer}, {"item", outer}}, nullptr, "inside itself"},
        {"menu.append", {{"menu", outer}, {"item", inner}}, nullptr},
        {"menu.append", {{"menu", inner}, {"item", outer}}, nullptr, "inside itself"},
        {"menu.append", {{"menu", open}, {"item", icon}}, nullptr, "must be a menu or submenu"},
        {"menu.append", {{"menu", menu}, {"item", menu}}, nullptr, "use a submenu"},
        {"menu.append", {{"menu", menu}, {"item", image}}, nullptr, "not a menu or menu item"},
        {"menu.get",
         {{"menu", menu}, {"id", "deep"}},
         {{"rid", deep}, {"kind", "item"}, {"id", "deep"}, {"text", "Deep"}, {"enabled", false}}},
        {"menu.get", {{"menu", menu}, {"id", "nothing"}}, nullptr},
        {"menu.text", {{"item", open}}, "Open"},
        {"menu.set_text", {{"item", open}, {"text", "Open…"}}, nullptr},
        {"menu.text", {{"item", open}}, "Open…"},
        {"menu.text", {{"item", sep}}, nullptr, "a separator has no text"},
        {"menu.is_checked", {{"item", dark}}, true},
        {"menu.set_checked", {{"item", dark}, {"checked", false}}, nullptr},
        {"menu.is_checked", {{"item", dark}}, false},
        {"menu.is_checked", {{"item", open}}, nullptr, "not a check item"},
        {"menu.set_checked",
         {{"item", dark}, {"checked", 1}},
         nullptr,
         "\"checked\" must be a boolean"},
        {"menu.set_enabled", {{"item", open}, {"enabled", false}}, nullptr},
        {"menu.is_enabled", {{"item", open}}, false},
        {"menu.new_item", {{"id", "x"}}, nullptr, "missing argument \"text\""},
        {"menu.new_icon_item", {{"text", "x"}, {"icon", menu}}, nullptr, "must be an image"},
        {"menu.insert",
         {{"menu", menu}, {"item", icon}, {"position", -1}},
         nullptr,
         "\"position\""},
        // Showing needs a webview; the model is checked first.
        {"menu.popup", {{"menu", more}}, nullptr, "must be a menu"},
        {"menu.popup", {{"menu", menu}, {"x", 3}}, nullptr, R"(both "x" and "y")"},
        {"menu.popup", {{"menu", menu}}, nullptr, "no webview to show the menu over"},
        {"menu.set_as_window_menu", {{"menu", menu}}, nullptr, "no place for a menu bar"},
        {"menu.set_as_app_menu", {{"menu", 999999}}, nullptr, "unknown resource id 999999"},
    };
    // An assertion that fails in `check` leaves only that call, so the remaining rows still run,
    // on whatever state the failed row left.
    for (const Case& c : cases)
        check(c);
    // `sep` was made without an id, so it reports its resource id as decimal text.
    EXPECT_EQ(ids(menu), json({"dark", "open", "more", std::to_string(sep)}));

    // Taking items out, by position and by closing them, and closing the image behind an icon.
    check({"menu.remove_at", {{"menu", menu}, {"position", 0}}, dark});
    // A position with no item answers null, whereas removing an item that is not in the menu is an
    // error.
    check({"menu.remove_at", {{"menu", menu}, {"position", 7}}, nullptr});
    check({"menu.remove", {{"menu", menu}, {"item", dark}}, nullptr, "not in this menu"});
    // Closing a submenu that is still in a menu also takes it out of that menu, so no dead entry
    // stays in the list.
    check({"resource.close", {{"rid", more}}, nullptr});
    EXPECT_EQ(ids(menu), json({"open", std::to_string(sep)}));
    // `deep` was a child of the closed submenu. This append works only if closing the parent left
    // the child alive and cleared its "already in a menu" state.
    check({"menu.append", {{"menu", menu}, {"item", deep}}, nullptr});
    check({"resource.close", {{"rid", image}}, nullptr});
    // The icon item outlives the image it was made from and can still be placed.
    check({"menu.append", {{"menu", menu}, {"item", icon}}, nullptr});
    EXPECT_EQ(ids(menu), json({"open", std::to_string(sep), "deep", std::to_string(icon)}));
}

// However a page nests submenus, they stay within a fixed depth, so showing or searching a
// menu cannot exhaust the stack.
TEST_F(StdApi, MenuNestingIsBounded) {
    std::uint64_t outer = make("menu.new_submenu", {{"text", "0"}});
    std::uint64_t inner = outer;
    // A default-constructed `Answer` holds a value, and each append overwrites it. If no append
    // were refused, `last` would end as a success and the assertion after the loop would fail.
    Answer last;
    // Tries up to 39 appends, well past the limit, and stops at the first refusal. `inner` moves
    // down only after a success, so the chain under `outer` is as deep as the model allows.
    for (int i = 1; i < 40; ++i) {
        std::uint64_t next = make("menu.new_submenu", {{"text", std::to_string(i)}});
        last = call("menu.append", {{"menu", inner}, {"item", next}});
        if (!last)
            break;
        inner = next;
    }
    ASSERT_FALSE(last.has_value());
    EXPECT_NE(last.error().find("at most 32 levels"), std::string::npos) << last.error();
    // Putting the whole chain under one more menu is refused the same way.
    std::uint64_t top = make("menu.new");
    std::uint64_t holder = make("menu.new_submenu", {{"text", "h"}});
    check({"menu.append", {{"menu", top}, {"item", holder}}, nullptr});
    // `holder` itself is near the top; it is the height of the chain being attached that breaks
    // the limit. A check of the target's depth alone would let this through.
    check({"menu.append", {{"menu", holder}, {"item", outer}}, nullptr, "at most 32 levels"});
}

// A page cannot make the interface process hold an unbounded model: items per menu and
// resources per document have a ceiling, refused with a clear text and released with the
// document (the fixture starts each test with a new one).
TEST_F(StdApi, MenuAndResourceLimits) {
    std::uint64_t menu = make("menu.new");
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t item = make("menu.new_item", {{"text", "i"}});
        // Appending places an existing resource and makes no new one, so each round adds exactly
        // one to the resource count.
        ASSERT_TRUE(call("menu.append", {{"menu", menu}, {"item", item}}).has_value()) << i;
    }
    std::uint64_t extra = make("menu.new_item", {{"text", "one too many"}});
    check({"menu.append", {{"menu", menu}, {"item", extra}}, nullptr, "at most 1000 items"});
    // 1002 resources so far; fill up to the ceiling, then every kind is refused.
    for (int i = 1002; i < 10000; ++i)
        ASSERT_TRUE(call("menu.new_separator").has_value()) << i;
    for (const char* command : {"menu.new", "menu.new_separator"})
        check({command, json::object(), nullptr, "holds 10000 resources"});
    // Images draw on the same ceiling as menus and items.
    check({"image.from_rgba",
           {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 4}}},
           nullptr,
           "holds 10000 resources"});
    // Closing one makes room for one.
    ASSERT_TRUE(call("resource.close", {{"rid", extra}}).has_value());
    // Takes the single slot that closing `extra` freed, so the next "menu.new" is refused again.
    make("menu.new");
    check({"menu.new", json::object(), nullptr, "holds 10000 resources"});
}

// Each text is bounded on its own, and all of a document's menu texts and ids together by
// 1 MiB: a retitle counts what it adds over the text it replaces.
TEST_F(StdApi, MenuTextBudget) {
    const std::string longest(4096, 't');
    std::uint64_t small = make("menu.new_item", {{"text", "s"}, {"id", "s"}});
    std::vector<std::uint64_t> items;
    // Fills the budget until the first refusal, which must be the one about total text and not
    // some other limit.
    for (;;) {
        Answer a = call("menu.new_item", {{"text", longest}, {"id", "t"}});
        if (!a.has_value()) {
            EXPECT_NE(a.error().find("the page's menus may hold 1 MiB of text in all"),
                      std::string::npos)
                << a.error();
            break;
        }
        items.push_back(a->get<std::uint64_t>());
        // Ends the test if the budget is never enforced, since the loop has no other bound.
        ASSERT_LT(items.size(), 300u);
    }
    // 2 bytes, then 255 items of 4097: the next one is past 1 MiB.
    EXPECT_EQ(items.size(), 255u);
    const std::string budget = "may hold 1 MiB of text in all";
    // The total now is 2 + 255 * 4097 = 1044737 bytes, leaving 3839 of 1048576. Swapping 4096
    // bytes for 4096 adds nothing and passes. Growing `small` from 1 to 4096 adds 4095 and is
    // refused, as is a new 4096-byte text. Shortening `items[1]` to 5 bytes frees 4091, so 7930
    // are left, and the 4000-byte title then adds 3999 and fits.
    const Case cases[] = {
        {"menu.set_text", {{"item", items[0]}, {"text", std::string(4096, 'u')}}, nullptr},
        {"menu.set_text", {{"item", small}, {"text", std::string(4096, 'u')}}, nullptr, budget},
        {"menu.new_check_item", {{"text", longest}}, nullptr, budget},
        {"menu.set_text", {{"item", items[1]}, {"text", "short"}}, nullptr},
        {"menu.set_text", {{"item", small}, {"text", std::string(4000, 'u')}}, nullptr},
        {"resource.close", {{"rid", items[2]}}, nullptr},
    };
    for (const Case& c : cases)
        check(c);
    // Before the close, 3931 bytes were left, too few for this text. It fits only because closing
    // `items[2]` gave back its 4097 bytes of text and id.
    make("menu.new_item", {{"text", longest}});
}

}  // namespace
}  // namespace korvalun::shell::stdapi::testing
