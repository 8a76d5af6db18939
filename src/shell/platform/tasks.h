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

// Runs a job on a thread of its own, which ends with it, and returns at once; false when no
// thread could be started (the job is then dropped). For a job that may wait long on
// something else than the disk (the unlock's password check waits on the system's sign-in
// modules), and that neither the pools' work may delay nor it may hold a pool's thread.
[[nodiscard]] bool spawn_thread(const char* name, std::function<void()> job);

// True on the interface thread, which runs the main context.
[[nodiscard]] bool on_interface_thread();

// Runs fn on the interface thread's main context, soon; callable from any thread.
void post_to_main(std::function<void()> fn);

}  // namespace korvalun::shell::tasks
