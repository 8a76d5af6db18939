/*
 * Routes a command name to its handler and passes the outcome to a reply callback. A search over
 * the handler tables comes first; the handler then runs with exceptions turned into errors, and
 * its answer goes out through reply before dispatch returns. The headless entry takes the same
 * path with a null window and webview.
 */
#include <array>
#include <exception>

#include "shell/stdapi/handler.h"
#include "shell/stdapi/headless.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

const HandlerEntry* find_handler(std::string_view command) {
    using Table = std::span<const HandlerEntry> (*)();
    static constexpr std::array<Table, 8> tables{
        app_handlers,  event_handlers,    image_handlers,   menu_handlers,
        path_handlers, resource_handlers, webview_handlers, window_handlers};
    // Tables are searched in the order listed, and the first match wins.
    for (Table table : tables) {
        for (const HandlerEntry& e : table()) {
            if (e.command == command)
                return &e;
        }
    }
    return nullptr;
}

}  // namespace

bool handles(std::string_view command) {
    return find_handler(command) != nullptr;
}

// The result tells whether a handler exists, not whether it succeeded: an unknown command returns
// false without a reply, a failing one replies with its error and returns true.
bool dispatch(Env& env, std::string_view command, const nlohmann::json& args, Reply reply) {
    const HandlerEntry* entry = find_handler(command);
    if (entry == nullptr)
        return false;
    Answer answer;
    // The page's arguments are checked before use, but this is a toolkit callback: nothing,
    // not even an allocation failure, may leave it as an exception.
    try {
        answer = entry->handler(env, args);
    } catch (const std::exception& e) {
        answer = error(std::string(command) + ": internal error: " + e.what());
    } catch (...) {
        answer = error(std::string(command) + ": internal error");
    }
    if (!answer)
        answer = error(std::string(command) + ": " + answer.error());
    reply(std::move(answer));
    return true;
}

bool dispatch_headless(const Context& context, std::string_view command, const nlohmann::json& args,
                       const HeadlessReply& reply) {
    static const std::string label = "main";
    Env env{context, nullptr, nullptr, label, label};
    return dispatch(env, command, args, reply);
}

void reset_headless() {
    document_changed(nullptr);
}

void document_changed(WebKitWebView* webview) {
    auto& states = all_states();
    auto it = states.find(webview);
    // Looked up with find, so a webview without state does not gain one here.
    if (it != states.end())
        reset(it->second);
}

}  // namespace korvalun::shell::stdapi
