#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "shell/platform/tasks.h"
#include "storage_info/shared_walk.h"
#include "storage_info/storage_info.h"

namespace korvalun::storage_info {
namespace {

// Read and changed on the interface thread only.
detail::SharedWalks<shell::Call>& walks() {
    static detail::SharedWalks<shell::Call> instance;
    return instance;
}

// Answers every call that waited for the walk of dirs with its outcome.
void settle(const detail::WalkedDirs& dirs, const Result<nlohmann::json>& outcome) noexcept {
    try {
        for (shell::Call& call : walks().finish(dirs)) {
            if (outcome) {
                call.resolve(*outcome);
            } else {
                call.reject(outcome.error().message);
            }
        }
    } catch (...) {
        // The calls still unanswered settle with a text of their own as they are dropped.
    }
}

void start_walk(const detail::WalkedDirs& dirs) {
    const auto walk = [dirs]() {
        Result<nlohmann::json> outcome = fail("the storage walk did not finish");
        try {
            outcome = report(dirs.cache, dirs.data);
        } catch (const std::exception& e) {
            outcome = fail(e.what());
        }
        shell::tasks::post_to_main([dirs, outcome = std::move(outcome)] { settle(dirs, outcome); });
    };
    bool queued = false;
    try {
        queued = shell::tasks::spawn_blocking(walk);
    } catch (...) {
        queued = false;
    }
    if (!queued) {
        settle(dirs, fail("the task runtime is shutting down and no longer runs jobs"));
    }
}

// Runs on the interface thread: every step here is quick, and the walk itself goes to the
// blocking pool; its report comes back here and answers the call, with every other call that
// came in while it ran.
void run(shell::Call& call) {
    auto app = call.app();
    if (!app) {
        call.reject(app.error().message);
        return;
    }
    auto page = call.webview_url();
    if (!page) {
        call.reject(page.error().message);
        return;
    }
    // The front-end location and the identifier come from the context the shell was handed:
    // this command knows no address or name of its own.
    const shell::Config& config = (*app)->context().config;
    if (!origin_allowed(*page, config.front_end_location)) {
        call.reject("unsupported_origin");
        return;
    }
    auto data_dir = shell::app_data_dir(config.identifier);
    if (!data_dir) {
        call.reject(data_dir.error().message);
        return;
    }
    auto cache_dir = shell::app_cache_dir(config.identifier);
    if (!cache_dir) {
        call.reject(cache_dir.error().message);
        return;
    }
    detail::WalkedDirs dirs{std::move(*cache_dir), std::move(*data_dir)};
    if (walks().join(dirs, std::move(call))) {
        start_walk(dirs);
    }
}

// The table finds this row by the command's exact name, so the name needs no second look.
// No exception leaves: a call still here is answered with its text.
void start(shell::Call call) noexcept {
    try {
        try {
            run(call);
        } catch (const std::exception& e) {
            call.reject(e.what());
        }
    } catch (...) {
        // Dropped unanswered, the call settles with a text of its own.
    }
}

}  // namespace

shell::CommandRow command() {
    return {command_name, shell::CommandSet::program, false, start};
}

}  // namespace korvalun::storage_info
