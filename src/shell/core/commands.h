#pragma once

#include <string_view>

// The rows of the one command table, as plain values.
namespace korvalun::shell {

class Call;

// The sets of the shell's standard script API, and the program's own commands.
enum class CommandSet {
    application,
    events,
    images,
    menus,
    paths,
    resources,
    tray,
    webviews,
    windows,
    program
};

// The handler of a command: it owns the call and answers it, now or later.
using CommandHandler = void (*)(Call call);

// One row of the command table, which the page-side object, the access list's standard grant
// and the dispatch all read. A row without a handler is a command the shell names but does
// not offer here (the tray set): a granted call of it is answered "Command {name} not found".
struct CommandRow {
    std::string_view name;  // compared byte for byte, e.g. "app.name", "storage_info"
    CommandSet set;
    bool granted;  // in its set's default grant (the standard-API grant)
    CommandHandler handler;
};

}  // namespace korvalun::shell
