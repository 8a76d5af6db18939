#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

// A small logging facade: records carry a level, a target (module path joined by "::"),
// a message and where they were written. Nothing is written until a sink is installed and
// the maximum level admits the record; by default both are off.
namespace korvalun::log {

enum class Level { off = 0, error = 1, warning = 2, info = 3, debug = 4, trace = 5 };

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
    std::string_view file;
    unsigned line;
};

using Sink = std::function<void(const Record&)>;

// Installs (or, with an empty function, removes) the process-wide sink.
void set_sink(Sink sink);
void set_max_level(Level level);
[[nodiscard]] Level max_level();
[[nodiscard]] bool enabled(Level level);

// Writes one record if the facade admits it. Safe from any thread.
void write(Level level, std::string_view target, std::string_view message,
           std::source_location where = std::source_location::current());

inline void warn(std::string_view target, std::string_view message,
                 std::source_location where = std::source_location::current()) {
    write(Level::warning, target, message, where);
}

}  // namespace korvalun::log
