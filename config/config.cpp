#include "config/config.h"

#include "config/build_config.h"
#include "shell/stdapi/page_api.h"

namespace korvalun::config {

std::string_view hosted_origin() {
    return KORVALUN_HOSTED_ORIGIN;
}
std::string_view app_url() {
    return KORVALUN_APP_URL;
}
std::string_view build_arch() {
    return KORVALUN_ARCH;
}

Sources builtin_sources() {
    return Sources{app_url(), version_text};
}

namespace {

shell::WindowEntry main_window(const url::Url& start) {
    shell::WindowEntry w;
    w.label = std::string(main_window_label);
    w.create_at_start = false;  // the setup step creates it
    w.url = shell::StartUrl{shell::StartUrlKind::external, start.href()};
    w.parsed_url = start;
    w.title = std::string(product_name);
    w.inner_size = {1280, 860};
    w.min_inner_size = shell::Size{480, 480};
    w.center = true;
    // Everything else stays at the shell's defaults: resizable, decorated, visible, focused,
    // files may be dropped, web data persists on disk, no zoom shortcuts.
    return w;
}

}  // namespace

Result<shell::Context> build_context(std::string_view storage_command, const Sources& sources) {
    // Two parses of the same text, as the window entry and the front-end location each
    // hold their own copy; a broken text fails the build of the whole context.
    auto start = url::Url::parse(sources.app_url);
    if (!start) {
        return fail("invalid start address \"" + std::string(sources.app_url) +
                    "\": " + start.error().message);
    }
    auto front_end = url::Url::parse(sources.app_url);
    if (!front_end) {
        return fail("invalid front-end location \"" + std::string(sources.app_url) +
                    "\": " + front_end.error().message);
    }
    auto version = TRY(parse_version(sources.version));
    auto access = TRY(build_access_list(sources.app_url, storage_command));

    shell::Config cfg{
        .product_name = std::string(product_name),
        .version = std::string(sources.version),
        .identifier = std::string(identifier),
        .main_binary_name = std::nullopt,
        .windows = {main_window(*start)},
        .with_global_api = true,
        .register_app_id = true,
        .tray_icon = false,
        .developer_tools = KORVALUN_DEBUG_BUILD != 0,
        .data_dir_override = std::nullopt,
        .front_end_location = std::move(*front_end),
        .dev_url = std::nullopt,
        .security = {},
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"},
        .plugins = {},
        .trusted_test_certificate_pem = std::string(trusted_test_certificate()),
        .public_computer = KORVALUN_PUBLIC_COMPUTER_BUILD != 0,
    };
    shell::PackageInfo package{
        .name = std::string(product_name),
        .version = std::move(version),
        .authors = "TALvennock",
        .description = "KorvaLUN: substance monitoring, drug checking and harm reduction",
        .package_name = "korvalun",
        .licence = builtin_licence(),
    };
    return shell::Context{
        .config = std::move(cfg),
        .package = std::move(package),
        .default_icon = default_icon(),
        .icon_sizes = icon_sizes(),
        .assets = {},
        .access = std::move(access),
        .global_scripts = shell::page_global_scripts(),
    };
}

}  // namespace korvalun::config
