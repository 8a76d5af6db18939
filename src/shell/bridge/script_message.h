#pragma once

// The engine's side of a call: the message a page posted to the script bridge, checked and
// routed to its command, and the reply that carries the answer back.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/core/access.h"
#include "shell/core/application.h"
#include "shell/core/commands.h"
#include "shell/core/context.h"

namespace korvalun::shell {

namespace stdapi {
struct WebviewState;
}

// What routes a call: the per-process key that only the shell's own page script holds, the
// access decision, and the one command table. The application provides it.
class CommandRouter {
  public:
    CommandRouter() = default;
    CommandRouter(const CommandRouter&) = delete;
    CommandRouter& operator=(const CommandRouter&) = delete;
    virtual ~CommandRouter() = default;

    [[nodiscard]] virtual const std::string& bridge_key() const = 0;
    [[nodiscard]] virtual bool access_allowed(const AccessRequest& request) const = 0;
    // The row of the command table with exactly this name, or null.
    [[nodiscard]] virtual const CommandRow* find_command(std::string_view name) const = 0;
};

class CallLine;

// Where a message came from: the window (whose webview's current address the access check
// reads), its label, the document it shows and the line its calls wait in.
struct CallOrigin {
    Application& app;
    const Context& context;
    Window& window;
    const std::string& label;
    stdapi::WebviewState& page;
    CallLine& line;
};

// Answers every message exactly once, with a plain text for every refusal; a granted call
// goes to the handler of its command.
void handle_script_message(const CommandRouter& router, const CallOrigin& origin, JSCValue* value,
                           WebKitScriptMessageReply* reply) noexcept;

// "Command {name} not found", for a granted command that has no handler here.
[[nodiscard]] std::string not_found_text(std::string_view command);

}  // namespace korvalun::shell
