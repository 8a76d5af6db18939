#pragma once

#include <functional>

// The shared task runtime: a pool for blocking jobs and a way back to the interface thread.
namespace korvalun::shell::tasks {

// Queues a blocking job on the pool and returns at once. False when the runtime no longer
// accepts work (the program is ending); the job is then dropped.
[[nodiscard]] bool spawn_blocking(std::function<void()> job);

// Queues a launch that the user asked for (an address or a file handed to the desktop) on a
// few threads of its own, and returns at once; false as for spawn_blocking. The page can
// fill the blocking pool with walks and decodes as it likes: the user's click does not
// wait behind them.
[[nodiscard]] bool spawn_launch(std::function<void()> job);

// True on the interface thread, which runs the main context.
[[nodiscard]] bool on_interface_thread();

// Runs fn on the interface thread's main context, soon; callable from any thread.
void post_to_main(std::function<void()> fn);

}  // namespace korvalun::shell::tasks
