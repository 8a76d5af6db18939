#include "shell/platform/tasks.h"

#include <glib.h>

#include <atomic>
#include <memory>

namespace korvalun::shell::tasks {
namespace {

using Job = std::function<void()>;

void run_job(gpointer data, gpointer /*user_data*/) noexcept {
    const std::unique_ptr<Job> job(static_cast<Job*>(data));
    try {
        (*job)();
    } catch (...) {
        // A job's failure is its own business; it must never take the pool thread down.
    }
}

// Created on first use; never freed, since the process ends with the pool still running
// and the exit must not wait for a launch or a walk that is still going on.
GThreadPool* pool() {
    static GThreadPool* const instance = [] {
        // Launches and walks mostly wait on the kernel, so a few more threads than cores.
        return g_thread_pool_new(run_job, nullptr, 8, FALSE, nullptr);
    }();
    return instance;
}

gboolean run_on_main(gpointer data) noexcept {
    const std::unique_ptr<Job> fn(static_cast<Job*>(data));
    try {
        (*fn)();
    } catch (...) {
        // Nothing may propagate into the main loop.
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

bool spawn_blocking(std::function<void()> job) {
    GThreadPool* p = pool();
    if (p == nullptr) {
        return false;
    }
    auto* owned = new Job(std::move(job));
    if (g_thread_pool_push(p, owned, nullptr) == FALSE) {
        delete owned;
        return false;
    }
    return true;
}

bool on_interface_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

void post_to_main(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_on_main, new Job(std::move(fn)), nullptr);
}

}  // namespace korvalun::shell::tasks
