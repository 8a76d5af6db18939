/*
 * Runs the setup step and the title rule against the fake shell, starting from the application's
 * real configuration. Each test takes a fresh context, changes the one part it is about, moves it
 * into a FakeApp and calls setup(). What was asked of the shell is then read from the fake's
 * members.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "fake_shell.h"
#include "lib/setup.h"
#include "storage_info/storage_info.h"
#include "support/log.h"

namespace korvalun {
namespace {

// Moves the context out of the result, so each caller owns its copy and may change it freely.
shell::Context context() {
    auto ctx = config::build_context(storage_info::command_name);
    EXPECT_TRUE(ctx);
    return std::move(*ctx);
}

// The order of the scripts is checked too: the wrapper marker comes first, the storage bridge
// second.
TEST(Setup, CreatesTheWindowWithPinnedTitleScriptsAndIcon) {
    FakeApp app(context());
    ASSERT_TRUE(setup(app));
    ASSERT_EQ(app.created.size(), 1U);
    const auto& b = app.created[0];
    EXPECT_EQ(b.entry().title, "KorvaLUN");
    ASSERT_EQ(b.scripts().size(), 2U);
    EXPECT_NE(b.scripts()[0].find("__KORVALUN_LINUX_WRAPPER__"), std::string::npos);
    EXPECT_NE(b.scripts()[1].find("klNativeStorage"), std::string::npos);
    EXPECT_EQ(app.fake_window.titles, std::vector<std::string>{"KorvaLUN"});
    // The icon goes with the window's description, so the window is never shown without it.
    ASSERT_TRUE(b.icon());
    // At four bytes a pixel this is 1024 pixels.
    EXPECT_EQ(b.icon()->rgba.size(), 4096U);
}

// Both kinds of address that are not external must fail before any window is created.
TEST(Setup, RefusesAStartUrlThatIsNotAnExternalAddress) {
    for (auto kind : {shell::StartUrlKind::app_path, shell::StartUrlKind::custom_scheme}) {
        shell::Context ctx = context();
        ctx.config.windows[0].url = shell::StartUrl{kind, "index.html"};
        FakeApp app(std::move(ctx));
        auto result = setup(app);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "Linux requires a hosted application URL");
        EXPECT_TRUE(app.created.empty());  // nothing was created
    }
}

TEST(Setup, WithoutADefaultIconTheWindowIsCreatedAllTheSame) {
    shell::Context ctx = context();
    ctx.default_icon.reset();
    FakeApp app(std::move(ctx));
    ASSERT_TRUE(setup(app));
    EXPECT_EQ(app.created.size(), 1U);
    EXPECT_FALSE(app.created[0].icon());
}

// The page's own title is ignored, even an empty one, and the fixed title is set again each time.
TEST(Setup, TitleRulePinsTheTitleAndRecordsAFailure) {
    FakeWindow w;
    on_title_changed(w, "Some page");
    on_title_changed(w, "");
    EXPECT_EQ(w.titles, (std::vector<std::string>{"KorvaLUN", "KorvaLUN"}));

    std::vector<std::string> records;
    // The sink refers to the local vector, so it is removed below before the vector goes.
    log::set_sink([&](const log::Record& r) {
        records.push_back(std::string(r.target) + "|" + std::string(r.message));
    });
    log::set_max_level(log::Level::warning);
    w.fail_title = true;
    on_title_changed(w, "x");
    log::set_sink({});
    log::set_max_level(log::Level::off);
    EXPECT_EQ(records, std::vector<std::string>{
                           "app_lib|Could not apply KorvaLUN window title: no title today"});
}

}  // namespace
}  // namespace korvalun
