#include <algorithm>
#include <array>

#include "shell/stdapi/budgets.h"
#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

constexpr std::size_t max_event_name = 256;

// Event names are plain words with the separators pages commonly use; anything else is more
// likely a mistake than a name.
Result<std::string> event_name(const nlohmann::json& args) {
    auto name = string_arg(args, "event");
    if (!name)
        return name;
    if (name->empty() || name->size() > max_event_name) {
        return error("argument \"event\" must be 1 to " + std::to_string(max_event_name) +
                     " characters");
    }
    bool plain = std::all_of(name->begin(), name->end(), [](char c) {
        return g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':' || c == '/';
    });
    if (!plain) {
        return error("argument \"event\" may contain only letters, digits and - _ . : /");
    }
    return name;
}

const nlohmann::json& payload_of(const nlohmann::json& args) {
    static const nlohmann::json none;
    if (!args.is_object())
        return none;
    auto it = args.find("payload");
    return it == args.end() ? none : *it;
}

Result<std::string> emittable_name(const nlohmann::json& args) {
    auto name = event_name(args);
    if (name && is_application_event(*name)) {
        return error("event \"" + *name + "\" is raised by the application only");
    }
    return name;
}

Answer listen(Env& env, const nlohmann::json& args) {
    return add_listener(env, args, ListenerKind::event);
}

Answer unlisten(Env& env, const nlohmann::json& args) {
    return remove_listener(env, args, ListenerKind::event);
}

// Fewer bytes than the payload's JSON text takes, found without writing it: its strings and
// names by their lengths, one byte for any other value. Walks the values, not the text.
std::uint64_t text_bytes_at_least(const nlohmann::json& value) {
    std::uint64_t bytes = 1;
    if (value.is_string()) {
        bytes = value.get_ref<const std::string&>().size() + 2;
    } else if (value.is_object()) {
        for (const auto& [name, member] : value.items())
            bytes += name.size() + 3 + text_bytes_at_least(member);
    } else if (value.is_array()) {
        for (const nlohmann::json& element : value)
            bytes += 1 + text_bytes_at_least(element);
    }
    return bytes;
}

// Delivers to the event listeners of the given pages, unless the payload written out for
// all of them would be past the event budget: the script for them is built on the interface
// thread and read by the page's process, so its size is what an event may cost.
Answer deliver_within_budget(const std::vector<WebviewState*>& pages, const std::string& name,
                             const nlohmann::json& payload) {
    std::size_t listeners = 0;
    for (const WebviewState* s : pages)
        listeners += listeners_of(*s, ListenerKind::event, name);
    if (listeners == 0)
        return nullptr;
    // A payload far past the budget is refused before its text is written.
    TRY(within_event_budget(text_bytes_at_least(payload), listeners));
    const std::string text = payload_text(payload);
    TRY(within_event_budget(text.size(), listeners));
    for (WebviewState* s : pages)
        deliver(*s, ListenerKind::event, name, text);
    return nullptr;
}

Answer emit(Env& env, const nlohmann::json& args) {
    auto name = TRY(emittable_name(args));
    state_of(env);  // the caller counts among "everyone" even before it listens
    return deliver_within_budget(all_states(env), name, payload_of(args));
}

// The target is a window or webview label; every webview that carries it gets the event.
Answer emit_to(Env& env, const nlohmann::json& args) {
    auto target = TRY(string_arg(args, "target"));
    auto name = TRY(emittable_name(args));
    state_of(env);
    std::vector<WebviewState*> targets;
    for (WebviewState* s : all_states(env)) {
        if (s->window_label == target || s->webview_label == target)
            targets.push_back(s);
    }
    return deliver_within_budget(targets, name, payload_of(args));
}

constexpr auto rows = std::to_array<CommandRow>({
    {"event.listen", CommandSet::events, true, sync<listen>},
    {"event.unlisten", CommandSet::events, true, sync<unlisten>},
    {"event.emit", CommandSet::events, true, sync<emit>},
    {"event.emit_to", CommandSet::events, true, sync<emit_to>},
});

}  // namespace

Result<nlohmann::json> add_listener(Env& env, const nlohmann::json& args, ListenerKind kind) {
    auto name = TRY(event_name(args));
    if (kind == ListenerKind::application && !is_application_event(name)) {
        return error("\"" + name + "\" is not an application event");
    }
    auto handler = TRY(id_arg(args, "handler"));
    WebviewState& s = state_of(env);
    TRY(room_for_listener(s));
    bool taken = std::any_of(s.listeners.begin(), s.listeners.end(),
                             [&](const Listener& l) { return l.handler == handler; });
    if (taken)
        return error("handler " + std::to_string(handler) + " is already listening");
    if (name.starts_with("window.")) {
        watch_window(s);
    }
    s.listeners.push_back({handler, std::move(name), kind});
    return handler;
}

Result<nlohmann::json> remove_listener(Env& env, const nlohmann::json& args, ListenerKind kind) {
    auto handler = TRY(id_arg(args, "handler"));
    WebviewState& s = state_of(env);
    auto it = std::find_if(s.listeners.begin(), s.listeners.end(), [&](const Listener& l) {
        return l.handler == handler && l.kind == kind;
    });
    if (it == s.listeners.end())
        return error("no listener " + std::to_string(handler));
    s.listeners.erase(it);
    return nullptr;
}

std::span<const CommandRow> event_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
