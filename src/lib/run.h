#pragma once

namespace korvalun {

// The program: names the process, builds the built-in context, runs the window's event loop.
// Does not return: the process ends with status 0 when the window is closed and with 101
// on any fatal start-up failure.
[[noreturn]] void run();

}  // namespace korvalun
