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

// Pools are created on first use and never freed, since the process ends with them still
// running and the exit must not wait for a launch or a walk that is still going on.
GThreadPool* pool() {
    // Walks and decodes mostly wait on the kernel, so a few more threads than cores.
    static GThreadPool* const instance = g_thread_pool_new(run_job, nullptr, 8, FALSE, nullptr);
    return instance;
}

GThreadPool* launch_pool() {
    // The launch budget lets a few launches start at once; an opener that hangs holds one
    // thread, and the next click still finds another.
    static GThreadPool* const instance = g_thread_pool_new(run_job, nullptr, 4, FALSE, nullptr);
    return instance;
}

bool push(GThreadPool* p, std::function<void()> job) {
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
    return push(pool(), std::move(job));
}

bool spawn_launch(std::function<void()> job) {
    return push(launch_pool(), std::move(job));
}

bool spawn_thread(const char* name, std::function<void()> job) {
    auto* owned = new Job(std::move(job));
    g_autoptr(GError) error = nullptr;
    GThread* thread = g_thread_try_new(
        name,
        [](gpointer data) -> gpointer {
            run_job(data, nullptr);
            return nullptr;
        },
        owned, &error);
    if (thread == nullptr) {
        delete owned;
        return false;
    }
    // Nobody joins it: the thread ends with its job, and the process may end before.
    g_thread_unref(thread);
    return true;
}

bool on_interface_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

void post_to_main(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_on_main, new Job(std::move(fn)), nullptr);
}

}  // namespace korvalun::shell::tasks
