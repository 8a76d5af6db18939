#include "lib/run.h"

#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "config/build_config.h"
#include "config/config.h"
#include "lib/setup.h"
#include "shell/platform/bench_switches.h"
#include "storage_info/storage_info.h"
#include "support/i18n.h"

namespace korvalun {
namespace {

constexpr int exit_fatal = 101;
constexpr std::size_t context_stack_bytes = std::size_t{8} * 1024 * 1024;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "KorvaLUN: fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(exit_fatal);
}

struct ContextJob {
    const std::function<Result<shell::Context>()>* build;
    std::optional<Result<shell::Context>> result;
};

void* build_context_thread(void* data) noexcept {
    pthread_setname_np(pthread_self(), "gen-context");
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->result = (*job->build)();
        if (!*job->result) {
            std::fprintf(stderr, "KorvaLUN: fatal error on thread gen-context: %s\n",
                         job->result->error().message.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KorvaLUN: fatal error on thread gen-context: %s\n", e.what());
        job->result.reset();
    } catch (...) {
        std::fprintf(stderr, "KorvaLUN: fatal error on thread gen-context\n");
        job->result.reset();
    }
    return nullptr;
}

// The context is built once, on a thread of its own with a stack of exactly 8 MiB, and the
// main thread waits for it.
shell::Context build_context_on_thread(const std::function<Result<shell::Context>()>& build) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (const int rc = pthread_attr_setstacksize(&attr, context_stack_bytes); rc != 0) {
        die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    }
    ContextJob job{&build, std::nullopt};
    pthread_t thread{};
    if (const int rc = pthread_create(&thread, &attr, build_context_thread, &job); rc != 0) {
        die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result) {
        die("the generated context failed during its creation");
    }
    return std::move(**job.result);
}

}  // namespace

void run_with(StartUp steps) {
    g_set_application_name("KorvaLUN");
    // The user's language for the program's own texts, and the locale's way of writing
    // numbers, before anything is shown. (Without it the toolkit still takes the locale from the
    // environment when it starts, and the texts stay in English.)
    if (!shell::switched_off("translations")) {
        i18n::start(KORVALUN_LOCALE_DIR);
    }
    shell::AppDescription description;
    description.commands.push_back(storage_info::command());
    description.setup = std::move(steps.setup);
    description.storage_figures = storage_info::measure;
    shell::Context context = build_context_on_thread(steps.build_context);
    Result<void> ran = fail("the application did not run");
    try {
        ran = steps.run_shell(std::move(description), std::move(context));
    } catch (const std::exception& e) {
        ran = fail(e.what());
    } catch (...) {
        ran = fail("unknown failure");
    }
    if (!ran) {
        die("an error occurred while running the application: " + ran.error().message);
    }
    // The window is closed: end now, without waiting for a walk or a launch still running
    // on the pool.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

void run() {
    run_with({[] { return config::build_context(storage_info::command_name); }, setup, shell::run});
}

}  // namespace korvalun
