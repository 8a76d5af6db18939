#include "config/config.h"
#include "shell/stdapi/std_commands.h"

namespace korvalun::config {

// The program's one permission, `allow-storage-info`, allows storage_command.
Result<shell::AccessList> build_access_list(std::string_view app_url,
                                            std::string_view storage_command) {
    shell::AccessList list;
    list.covers_own_commands = true;

    // The standard-API grant: the default sets of the standard script API, for the
    // application's own pages in the main window. The command table says which commands
    // are in those sets, so the list and the page-side object name the same commands.
    auto standard = shell::make_grant(shell::OwnPage{}, {main_window_label});
    if (!standard) {
        return fail("invalid standard-API grant: " + standard.error().message);
    }
    for (const shell::CommandRow& command : shell::standard_commands()) {
        if (command.granted) {
            list.allowed[std::string(command.name)].push_back(*standard);
        }
    }

    // The storage grant: pages of the hosted application at the start address and below it.
    const std::string pattern = std::string(app_url) + "*";
    auto storage = shell::make_grant(std::string_view(pattern), {main_window_label});
    if (!storage) {
        return fail("invalid storage grant: " + storage.error().message);
    }
    list.allowed[std::string(storage_command)].push_back(std::move(*storage));
    return list;
}

}  // namespace korvalun::config
