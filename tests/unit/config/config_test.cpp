#include <gtest/gtest.h>

#include "config/build_config.h"
#include "config/config.h"
#include "shell/stdapi/std_commands.h"

namespace korvalun::config {
namespace {

TEST(Config, BuiltInValues) {
    auto ctx = build_context("storage_info");
    ASSERT_TRUE(ctx) << ctx.error().message;
    const auto& c = ctx->config;
    EXPECT_EQ(c.product_name, "KorvaLUN");
    EXPECT_EQ(c.version, "1.620.1");
    EXPECT_EQ(c.identifier, "eu.talvennock.korvalun");
    EXPECT_FALSE(c.main_binary_name);
    EXPECT_TRUE(c.with_global_api);
    EXPECT_TRUE(c.register_app_id);
    EXPECT_FALSE(c.tray_icon);
    EXPECT_FALSE(c.dev_url);
    EXPECT_TRUE(c.plugins.empty());
    EXPECT_TRUE(ctx->assets.empty());
    // href() returns the normalised form, so the configured URL must already be written that way
    // for the texts to match.
    EXPECT_EQ(c.front_end_location.href(), std::string(KORVALUN_APP_URL));
    EXPECT_EQ(c.bundle_icons.size(), 5U);

    // No content security policy and every security setting at its default.
    EXPECT_FALSE(c.security.csp);
    EXPECT_FALSE(c.security.dev_csp);
    EXPECT_FALSE(c.security.freeze_prototype);
    EXPECT_FALSE(c.security.asset_protocol);
    EXPECT_FALSE(c.security.isolation);
    EXPECT_TRUE(c.security.headers.empty());

    // Ends the test on a wrong count, since the next line indexes the first window.
    ASSERT_EQ(c.windows.size(), 1U);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_FALSE(w.create_at_start);
    EXPECT_EQ(w.url.kind, shell::StartUrlKind::external);
    ASSERT_TRUE(w.parsed_url);
    EXPECT_EQ(w.parsed_url->href(), std::string(KORVALUN_APP_URL));
    EXPECT_EQ(w.title, "KorvaLUN");
    EXPECT_EQ(w.inner_size, (shell::Size{1280, 860}));
    EXPECT_EQ(w.min_inner_size, (shell::Size{480, 480}));
    EXPECT_FALSE(w.max_inner_size);
    EXPECT_FALSE(w.position);
    EXPECT_TRUE(w.center);
    // The flags are grouped by expected value: one that is off fails an && line, one that is on
    // fails an || line. A failure therefore names the group, not the flag.
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations);
    EXPECT_TRUE(w.visible && w.focus && w.focusable && w.drag_drop);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.always_on_bottom ||
                 w.visible_on_all_workspaces || w.skip_taskbar || w.transparent);
    EXPECT_FALSE(w.scripts_disabled || w.incognito || w.zoom_hotkeys);
    EXPECT_FALSE(w.user_agent || w.proxy || w.data_directory || w.background_rgba || w.theme ||
                 w.devtools);

    const auto& p = ctx->package;
    EXPECT_EQ(p.name, "KorvaLUN");
    EXPECT_EQ(to_string(p.version), "1.620.1");
    EXPECT_EQ(p.version.major, 1U);
    EXPECT_EQ(p.version.minor, 620U);
    EXPECT_EQ(p.version.patch, 1U);
    EXPECT_EQ(p.authors, "TALvennock");
    EXPECT_EQ(p.description, "KorvaLUN: substance monitoring, drug checking and harm reduction");
    EXPECT_EQ(p.package_name, "korvalun");
    EXPECT_EQ(p.licence,
              "The owner of KorvaLUN for Linux has not chosen a licence for it yet. Until they do, "
              "no licence is granted beyond what the law allows without one.");

    ASSERT_TRUE(ctx->default_icon);
    EXPECT_EQ(ctx->default_icon->width, 32);
    EXPECT_EQ(ctx->default_icon->height, 32);
    // Four bytes for each pixel: 32 * 32 * 4 = 4096.
    EXPECT_EQ(ctx->default_icon->rgba.size(), 4096U);
    // 16, 48, 64, 128 and 256 pixels, each a whole PNG file (its signature, then more).
    ASSERT_EQ(ctx->icon_sizes.size(), 5U);
    for (const auto& png : ctx->icon_sizes) {
        // Must come before the comparison, which reads the first eight bytes; an icon of just the
        // signature fails too.
        ASSERT_GT(png.size(), 8U);
        EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
    }
    EXPECT_EQ(ctx->global_scripts.size(), 3U);
}

TEST(Config, AppUrlFollowsTheHostedOrigin) {
    EXPECT_EQ(std::string(app_url()), std::string(hosted_origin()) + "/korvalun");
    EXPECT_EQ(std::string(hosted_origin()), std::string(KORVALUN_HOSTED_ORIGIN));
}

TEST(Config, BrokenSourcesFailConstructionWithAMessage) {
    struct Case {
        const char* app_url;
        const char* version;
        const char* expect;
    };
    // Each case breaks one source and keeps the other valid, so the error can be traced to it:
    // first two bad URLs, the second with an unclosed IPv6 bracket, then a version with two parts
    // and one that is no number. The expected text is searched for within the message, so the
    // wording around it may change.
    for (const Case& c : {Case{"not a url", "1.620.1", "not a url"},
                          Case{"https://[::1/korvalun", "1.620.1", "korvalun"},
                          Case{KORVALUN_APP_URL, "1.620", "invalid version"},
                          Case{KORVALUN_APP_URL, "one", "invalid version"}}) {
        auto ctx = build_context("storage_info", Sources{c.app_url, c.version});
        ASSERT_FALSE(ctx) << c.app_url << " " << c.version;
        EXPECT_NE(ctx.error().message.find(c.expect), std::string::npos) << ctx.error().message;
    }
}

TEST(Config, LicenceFromCopyrightNotice) {
    struct Case {
        const char* what;
        const char* notice;
        const char* expected;
    };
    // The short name on the License line is not part of the result, so a field without further
    // lines gives the same empty text as no field at all. In the second case " One" and " two."
    // lose their leading space and join as "One two.", the lone dot becomes a line break, and
    // "Three." follows. Only the first License field is read, so "Not this." stays out.
    const Case cases[] = {
        {"short name only", "Files: *\nLicense: MIT\n", ""},
        {"lines joined, \" .\" starts a paragraph, the next field ends it",
         "Files: *\nCopyright: 2026 X\nLicense: custom\n One\n two.\n .\n Three.\n\n"
         "Files: debian/*\nLicense: other\n Not this.\n",
         "One two.\nThree."},
        {"no License field", "Files: *\nCopyright: 2026 X\n", ""},
        {"no newline at the end", "License: x\n Last line", "Last line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(licence_from_copyright(c.notice), c.expected);
    }
}

}  // namespace
}  // namespace korvalun::config
