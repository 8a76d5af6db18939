#pragma once

#include <functional>

#include "shell/shell.h"

namespace korvalun {

// The program: names the process, builds the built-in context, runs the window's event loop.
// Does not return: the process ends with status 0 when the window is closed and with 101
// on any fatal start-up failure.
[[noreturn]] void run();

// The steps of start-up that can fail, as run() uses them; a test hands in its own to walk
// each fatal path.
struct StartUp {
    std::function<Result<shell::Context>()> build_context;
    shell::SetupStep setup;
    std::function<Result<void>(shell::AppDescription, shell::Context)> run_shell;
};

// run() with the given steps.
[[noreturn]] void run_with(StartUp steps);

}  // namespace korvalun
