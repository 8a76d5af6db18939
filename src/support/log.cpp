/*
 * Filters records by a process-wide maximum level and passes admitted ones to the installed sink.
 * The level is checked before the mutex is taken, so rejected records never wait for it. The sink
 * runs under that non-recursive mutex and must not call `set_sink` or write an admitted record
 * itself.
 */
#include "support/log.h"

#include <atomic>
#include <mutex>

namespace korvalun::log {
namespace {

// Records may come from pool threads (a failed desktop launch), so the sink is guarded.
std::mutex g_sink_mutex;
Sink g_sink;
std::atomic<Level> g_max_level{Level::off};

}  // namespace

void set_sink(Sink sink) {
    const std::scoped_lock lock(g_sink_mutex);
    g_sink = std::move(sink);
}

void set_max_level(Level level) {
    g_max_level.store(level, std::memory_order_relaxed);
}

Level max_level() {
    return g_max_level.load(std::memory_order_relaxed);
}

bool enabled(Level level) {
    // `off` is 0 and would otherwise pass the comparison at every maximum.
    return level != Level::off && static_cast<int>(level) <= static_cast<int>(max_level());
}

void write(Level level, std::string_view target, std::string_view message,
           std::source_location where) {
    if (!enabled(level)) {
        return;
    }
    const std::scoped_lock lock(g_sink_mutex);
    if (!g_sink) {
        return;
    }
    g_sink(Record{level, target, message, where.file_name(), where.line()});
}

}  // namespace korvalun::log
