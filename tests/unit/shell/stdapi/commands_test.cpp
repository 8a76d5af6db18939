/*
 * Checks the table of standard commands against the handlers behind it, then drives those commands
 * as a page would and compares their answers. Most tests fill a table of Case rows and hand each
 * row to check, which goes through call to the command's handler and compares either the value or
 * a piece of the error text. The rows of a table run in order against one shared document, so
 * listeners and resources made by one row are still there for the next. The fixture replaces the
 * document before and after each test, which keeps that state from leaking between tests.
 */
#include <regex>
#include <set>

#include "helpers.h"
#include "shell/stdapi/std_commands.h"

namespace korvalun::shell::stdapi::testing {
namespace {

using nlohmann::json;

// The shell handles exactly the granted commands, except the tray set, which it does not
// offer; the commands no grant allows are not handled either, so nothing can reach them.
TEST(StdApiCommands, HandlersMatchTheGrantedCommands) {
    // The row is taken by reference because its address is compared below; a copy would never
    // equal what the lookup returns.
    for (const CommandRow& c : standard_commands()) {
        // Both conditions must hold: a granted tray row expects no handler, and neither does a row
        // of another set that is not granted.
        bool expect_handler = c.granted && c.set != CommandSet::tray;
        EXPECT_EQ(handles(c.name), expect_handler) << c.name;
        // Comparing addresses rather than names also catches two rows with the same name, since
        // the lookup can return only one of them.
        EXPECT_EQ(find_standard_command(c.name), &c);
    }
    // Lookup is case-sensitive: "app.name" is a command, "App.name" is not.
    EXPECT_EQ(find_standard_command("App.name"), nullptr);
    EXPECT_FALSE(handles("storage_info"));
}

TEST_F(StdApi, ApplicationQueries) {
    // Order matters for handler 1: it is registered, refused as a duplicate, removed, and then
    // unknown to a second removal. A null value with no error text means the command must succeed
    // and answer null.
    const Case cases[] = {
        {"app.name", nullptr, "KorvaLUN"},
        {"app.version", json::object(), "1.620.1"},
        {"app.identifier", nullptr, "eu.talvennock.korvalun"},
        {"app.supports_multiple_windows", nullptr, false},
        {"app.listen", {{"event", "menu.activated"}, {"handler", 1}}, 1},
        {"app.listen", {{"event", "menu.activated"}, {"handler", 1}}, nullptr, "already listening"},
        {"app.listen",
         {{"event", "page.thing"}, {"handler", 2}},
         nullptr,
         "not an application event"},
        {"app.unlisten", {{"handler", 1}}, nullptr},
        {"app.unlisten", {{"handler", 1}}, nullptr, "no listener 1"},
    };
    // A failed ASSERT inside check returns from check alone, so the remaining rows still run. As
    // rows build on earlier ones, the first failure reported is the one to read.
    for (const Case& c : cases)
        check(c);

    // The kind depends on where the tests run, so any of the listed names will do.
    auto kind = call("app.package_kind");
    ASSERT_TRUE(kind.has_value());
    EXPECT_TRUE(std::set<std::string>({"deb", "flatpak", "snap", "appimage", "unknown"})
                    .contains(kind->get<std::string>()));
    auto shell = call("app.shell_version");
    ASSERT_TRUE(shell.has_value());
    // regex_match must cover the whole string, so "1.2" fails and so does "1.2.3-rc".
    EXPECT_TRUE(std::regex_match(shell->get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")));
}

TEST_F(StdApi, Events) {
    // Handler numbers are shared by both kinds of listener although removal is per kind: 20, taken
    // through app.listen, can be neither removed nor taken again through the event commands.
    // Whole-valued doubles count as integers, so 7.0 collides with 7, while 1.5 and 2 to the power
    // 53 are refused.
    const Case cases[] = {
        {"event.listen", {{"event", "sync:done"}, {"handler", 7}}, 7},
        {"event.listen", {{"event", "sync:done"}, {"handler", 7.0}}, nullptr, "already listening"},
        {"event.listen", {{"event", "other"}, {"handler", 8}}, 8},
        // An event listener may hear what the shell raises, but a page cannot raise it.
        {"event.listen", {{"event", "menu.activated"}, {"handler", 9}}, 9},
        {"event.emit", {{"event", "menu.activated"}}, nullptr, "raised by the application only"},
        {"event.emit", {{"event", "sync:done"}, {"payload", {{"n", 1}}}}, nullptr},
        {"event.emit", {{"event", "sync:done"}}, nullptr},
        {"event.emit_to", {{"target", "main"}, {"event", "x"}, {"payload", 1}}, nullptr},
        {"event.emit_to", {{"event", "x"}}, nullptr, "missing argument \"target\""},
        {"event.unlisten", {{"handler", 8}}, nullptr},
        {"event.unlisten", {{"handler", 8}}, nullptr, "no listener 8"},
        // The kinds are kept apart: an application listener is not removed as an event one.
        {"app.listen", {{"event", "window.resized"}, {"handler", 20}}, 20},
        {"event.unlisten", {{"handler", 20}}, nullptr, "no listener 20"},
        {"event.listen", {{"event", "x"}, {"handler", 20}}, nullptr, "already listening"},
        {"event.unlisten", {{"handler", 0}}, nullptr, "integer from 1"},
        {"event.listen", {{"event", ""}, {"handler", 1}}, nullptr, "1 to 256 characters"},
        {"event.listen", {{"event", std::string(257, 'a')}, {"handler", 1}}, nullptr, "1 to 256"},
        {"event.listen", {{"event", "a b"}, {"handler", 1}}, nullptr, "only letters"},
        {"event.listen", {{"event", "<script>"}, {"handler", 1}}, nullptr, "only letters"},
        {"event.listen", {{"event", 3}, {"handler", 1}}, nullptr, "\"event\" must be a string"},
        {"event.listen",
         {{"event", "x"}, {"handler", 1.5}},
         nullptr,
         "\"handler\" must be an integer"},
        {"event.listen", {{"event", "x"}, {"handler", 9007199254740992.0}}, nullptr, "integer"},
        {"event.listen", {{"event", "x"}}, nullptr, "missing argument \"handler\""},
        {"event.emit", "sync:done", nullptr, "arguments must be an object"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(StdApi, ListenersGoWithTheDocument) {
    ASSERT_TRUE(call("event.listen", {{"event", "a"}, {"handler", 1}}).has_value());
    page().new_document();
    check({"event.unlisten", {{"handler", 1}}, nullptr, "no listener 1"});
    // Handler 1 is free again; had the old listener survived, this would be refused as already
    // listening.
    ASSERT_TRUE(call("event.listen", {{"event", "a"}, {"handler", 1}}).has_value());
}

// Without a display every window and webview query answers an error, never a crash; the
// arguments are still checked first.
TEST_F(StdApi, WindowsAndWebviewsWithoutADisplay) {
    // The two monitor_from_point rows show the order of checks: the string "1" is reported as a
    // bad argument, while valid integers get as far as the missing window.
    const Case cases[] = {
        {"window.list", nullptr, json::array()},
        {"window.inner_size", nullptr, nullptr, "no window"},
        {"window.is_maximized", {{"window", "main"}}, nullptr, "no window"},
        {"window.title", {{"window", "other"}}, nullptr, "no window labelled \"other\""},
        {"window.title", {{"window", 1}}, nullptr, "\"window\" must be a string"},
        {"window.toggle_maximize", nullptr, nullptr, "no window"},
        {"window.activity_name", nullptr, nullptr, "not supported on this platform"},
        {"window.scene_identifier", nullptr, nullptr, "not supported on this platform"},
        {"window.monitor_from_point", {{"x", "1"}, {"y", 2}}, nullptr, "\"x\" must be an integer"},
        {"window.monitor_from_point", {{"x", 1}, {"y", 2}}, nullptr, "no window"},
        {"window.cursor_position", nullptr, nullptr, "no window"},
        {"webview.list", nullptr, json::array()},
        {"webview.size", nullptr, nullptr, "no webview"},
        {"webview.position", {{"webview", "x"}}, nullptr, "no webview labelled \"x\""},
        {"webview.toggle_devtools", nullptr, nullptr, "no webview"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(StdApi, Resources) {
    auto image = call("image.from_rgba", {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 4}}});
    // The table below dereferences the id while it is being built, so the test has to stop here if
    // the image was not made.
    ASSERT_TRUE(image.has_value());
    // The first row closes the image, so the next two must find its id unknown, to a second close
    // and to an image command alike.
    const Case cases[] = {
        {"resource.close", {{"rid", *image}}, nullptr},
        {"resource.close", {{"rid", *image}}, nullptr, "unknown resource id"},
        {"image.size", {{"image", *image}}, nullptr, "unknown resource id"},
        {"resource.close", {{"rid", 123456789}}, nullptr, "unknown resource id 123456789"},
        {"resource.close", {{"rid", -1}}, nullptr, "\"rid\" must be an integer"},
        {"resource.close", nullptr, nullptr, "missing argument \"rid\""},
    };
    for (const Case& c : cases)
        check(c);
}

// Whatever shape the arguments take, every handled command answers exactly once.
TEST_F(StdApi, AnyArgumentsGetOneAnswer) {
    // Besides values that are not objects, the last two shapes give familiar argument names wrong
    // types or values out of range, such as 300 for a byte.
    const json shapes[] = {nullptr,
                           "x",
                           5,
                           -1.5,
                           true,
                           json::array({1, 2}),
                           json::object(),
                           {{"menu", "1"}, {"item", {{"x", 1}}}, {"path", 5}, {"bytes", "x"}},
                           {{"rgba", json::array({300})}, {"width", 1e300}, {"height", -0.0}}};
    for (const CommandRow& c : standard_commands()) {
        // Without a handler, call returns before it counts replies, so there would be nothing to
        // check.
        if (!handles(c.name))
            continue;
        // The result is dropped because the check sits in call, which waits for a reply and
        // expects the count to be one. A command that never replied would leave that wait running
        // instead of failing an expectation.
        for (const json& args : shapes)
            (void)call(c.name, args);
    }
}

}  // namespace
}  // namespace korvalun::shell::stdapi::testing
