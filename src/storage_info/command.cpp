#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "shell/platform/tasks.h"
#include "storage_info/storage_info.h"

namespace korvalun::storage_info {
namespace {

// Runs on the interface thread: every step here is quick, and the walk itself goes to the
// blocking pool, which answers the call when it is done.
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
    // The job owns the call while it runs; the handle kept here answers it if the runtime
    // refuses the job (and so drops it unrun).
    auto pending = std::make_shared<shell::Call>(std::move(call));
    try {
        const bool queued = shell::tasks::spawn_blocking(
            [pending, cache = std::move(*cache_dir), data = std::move(*data_dir)]() mutable {
                try {
                    pending->resolve(report(cache, data));
                } catch (const std::exception& e) {
                    pending->reject(e.what());
                }
            });
        if (!queued) {
            pending->reject("the task runtime is shutting down and no longer runs jobs");
        }
    } catch (const std::exception& e) {
        pending->reject(e.what());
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
