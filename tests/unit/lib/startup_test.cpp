#include <gtest/gtest.h>

#include <stdexcept>

#include "config/config.h"
#include "fake_shell.h"
#include "lib/run.h"
#include "lib/setup.h"
#include "storage_info/storage_info.h"

namespace korvalun {
namespace {

// Runs the setup step as the shell does once its loop is ready, on a fake shell.
Result<void> shell_without_display(const shell::AppDescription& description,
                                   shell::Context context) {
    FakeApp app(std::move(context));
    return shell::run_setup_step(description.setup, app);
}

Result<shell::Context> context_without_hosted_url() {
    auto ctx = config::build_context(storage_info::command_name);
    if (ctx) {
        ctx->config.windows.front().parsed_url.reset();
        ctx->config.windows.front().url = shell::StartUrl{shell::StartUrlKind::app_path, "x"};
    }
    return ctx;
}

struct FatalPath {
    const char* name;
    StartUp steps;
    const char* report;  // a pattern of what standard error must say
};

// Every way start-up can fail for good ends with status 101 and a report, and never quietly
// with status 0.
TEST(StartUpDeathTest, EveryFatalPathEndsWith101AndAReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalPath paths[] = {
        {"building the context fails",
         {[]() -> Result<shell::Context> { return fail("a pattern does not parse"); }, setup,
          shell_without_display},
         "gen-context: a pattern does not parse.*the generated context failed during its "
         "creation"},
        {"building the context throws",
         {[]() -> Result<shell::Context> { throw std::runtime_error("out of patterns"); }, setup,
          shell_without_display},
         "gen-context: out of patterns.*the generated context failed during its creation"},
        {"the setup step fails",
         {context_without_hosted_url, setup, shell_without_display},
         "fatal error: .*Linux requires a hosted application URL"},
        {"the setup step throws",
         {[] { return config::build_context(storage_info::command_name); },
          [](shell::Application&) -> Result<void> { throw std::runtime_error("no window"); },
          shell_without_display},
         "fatal error: .*the setup step failed: no window"},
        {"the shell cannot run",
         {[] { return config::build_context(storage_info::command_name); }, setup,
          [](const shell::AppDescription&, const shell::Context&) -> Result<void> {
              return fail("cannot open a display");
          }},
         "fatal error: an error occurred while running the application: cannot open a display"},
    };
    for (const FatalPath& path : paths) {
        SCOPED_TRACE(path.name);
        EXPECT_EXIT(run_with(path.steps), ::testing::ExitedWithCode(101), path.report);
    }
    // And the window closed after a good start: status 0.
    EXPECT_EXIT(run_with({[] { return config::build_context(storage_info::command_name); }, setup,
                          shell_without_display}),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvalun
