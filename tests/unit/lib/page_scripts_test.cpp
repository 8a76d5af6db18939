/*
 * Compares the scripts injected into the page with their expected text. Each test builds an origin
 * and a version from text and passes them to the script builder. Both scripts begin with a check
 * of window.location.origin, so they act only on the hosted origin.
 */
#include <gtest/gtest.h>

#include "lib/page_scripts.h"
#include "url/url.h"

namespace korvalun::page_scripts {
namespace {

// The result is read without a check, so the text must be a valid version.
Version version_of(const char* text) {
    return *parse_version(text);
}

TEST(PageScripts, MarkerScriptExactText) {
    const auto origin = url::origin_of(*url::Url::parse("https://korvalun.example/korvalun"));
    auto script = marker_script(origin, version_of("1.620.1"), "x86_64");
    ASSERT_TRUE(script);
    EXPECT_EQ(
        *script,
        "if (window.location.origin === \"https://korvalun.example\") { "
        "Object.defineProperty(window, '__KORVALUN_LINUX_WRAPPER__', { value: "
        "Object.freeze({\"arch\":\"x86_64\",\"version\":\"1.620.1\"}), writable: false }); }");
}

// Browsers leave the default port out of window.location.origin, so a marker written with :443
// would never match. Port 8443 is not the default and must stay.
TEST(PageScripts, DefaultPortWrittenOrNotGivesTheSameMarker) {
    const auto v = version_of("1.620.1");
    auto plain = marker_script(url::origin_of(*url::Url::parse("https://Host.Example/korvalun")), v,
                               "x86_64");
    auto explicit_port = marker_script(
        url::origin_of(*url::Url::parse("https://host.example:443/korvalun")), v, "x86_64");
    ASSERT_TRUE(plain && explicit_port);
    EXPECT_EQ(*plain, *explicit_port);
    auto other_port = marker_script(
        url::origin_of(*url::Url::parse("https://host.example:8443/korvalun")), v, "x86_64");
    ASSERT_TRUE(other_port);
    EXPECT_NE(other_port->find("\"https://host.example:8443\""), std::string::npos);
}

// The whole version must come through, including what follows the hyphen and the plus sign.
TEST(PageScripts, MarkerCarriesPreReleaseAndBuildParts) {
    const auto origin = url::origin_of(*url::Url::parse("https://h.example/korvalun"));
    auto script = marker_script(origin, version_of("2.0.0-rc.1+b7"), "aarch64");
    ASSERT_TRUE(script);
    EXPECT_NE(script->find("{\"arch\":\"aarch64\",\"version\":\"2.0.0-rc.1+b7\"}"),
              std::string::npos);
}

// The page calls these names, so a changed name breaks it even if the script still runs.
TEST(PageScripts, StorageBridgeScriptExactText) {
    EXPECT_EQ(storage_bridge_script("https://korvalun.example"),
              "if (window.location.origin === 'https://korvalun.example') { window.klNativeStorage "
              "= { status: function () { return window.__KORVALUN__.invoke(\"storage_info\"); } "
              "}; }");
}

}  // namespace
}  // namespace korvalun::page_scripts
