/*
 * Builds the program's window from the first configured window entry. setup() checks that entry,
 * derives the trusted origin from its parsed URL, and gives that one origin to both page scripts
 * and the navigation handler, so they agree on which pages belong inside. The builder must be
 * complete before create_window consumes it. A failing step returns its error at once, and later
 * steps do not run.
 */
#include "lib/setup.h"

#include "config/config.h"
#include "external_links/external_links.h"
#include "lib/page_scripts.h"
#include "shell/platform/bench_switches.h"
#include "support/log.h"

namespace korvalun {

void on_title_changed(shell::Window& window, const std::string& /*page_title*/) {
    // A failure here is only logged, whereas the same failure at the end of setup() is returned as
    // an error.
    if (auto set = window.set_title(std::string(window_title)); !set) {
        log::warn("app_lib", "Could not apply KorvaLUN window title: " + set.error().message);
    }
}

Result<void> setup(shell::Application& app) {
    const shell::Context& ctx = app.context();
    if (ctx.config.windows.empty()) {
        return fail("the configuration has no window");
    }
    const shell::WindowEntry& entry = ctx.config.windows.front();
    if (entry.url.kind != shell::StartUrlKind::external || !entry.parsed_url) {
        return fail("Linux requires a hosted application URL");
    }
    url::Origin trusted = url::origin_of(*entry.parsed_url);

    auto marker =
        TRY(page_scripts::marker_script(trusted, ctx.package.version, config::build_arch()));
    // Both scripts compare with the same serialised trusted origin.
    std::string storage = page_scripts::storage_bridge_script(trusted.serialize());

    auto builder = TRY(app.window_builder(entry));
    builder.set_title(std::string(window_title));
    builder.add_page_script(std::move(marker));
    builder.add_page_script(std::move(storage));
    builder.on_title_changed(on_title_changed);
    // The origin is moved away here, so both scripts must be built from it earlier.
    builder.on_navigation(external_links::make_navigation_handler(std::move(trusted)));
    builder.on_new_window(external_links::make_new_window_handler());
    if (ctx.default_icon && !shell::switched_off("icons")) {
        builder.set_icon(*ctx.default_icon);
    }

    auto* window = TRY(app.create_window(std::move(builder)));
    if (auto t = window->set_title(std::string(window_title)); !t) {
        return t;
    }
    return {};
}

}  // namespace korvalun
