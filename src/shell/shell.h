#pragma once

// The window shell over GTK 3 and WebKitGTK 4.1, as the program's own modules see it. This
// header names no toolkit type: plain values and handles only.
#include "shell/bridge/call.h"
#include "shell/core/application.h"
#include "shell/core/commands.h"
#include "shell/core/context.h"
#include "shell/platform/dirs.h"
#include "support/error.h"

namespace korvalun::shell {

// Calls the setup step as the shell does once its event loop is ready. The step runs inside a
// toolkit callback, where an exception could only be dropped: it becomes the step's error.
[[nodiscard]] Result<void> run_setup_step(const SetupStep& step, Application& app) noexcept;

// Builds the application from the description and the context and runs its event loop on
// the calling thread. When the last window is closed the process ends at once with status 0,
// without waiting for blocking jobs still running. Returns an error when the toolkit cannot
// start, building fails, or the setup step fails; success only if the loop ends otherwise.
[[nodiscard]] Result<void> run(AppDescription description, Context context);

}  // namespace korvalun::shell
