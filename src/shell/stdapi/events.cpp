#include <algorithm>
#include <array>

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

nlohmann::json payload_of(const nlohmann::json& args) {
    if (!args.is_object())
        return nullptr;
    auto it = args.find("payload");
    return it == args.end() ? nlohmann::json(nullptr) : *it;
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

Answer emit(Env& env, const nlohmann::json& args) {
    auto name = TRY(emittable_name(args));
    state_of(env);  // the caller counts among "everyone" even before it listens
    nlohmann::json payload = payload_of(args);
    for (WebviewState* s : all_states(env)) {
        deliver(*s, ListenerKind::event, name, payload);
    }
    return nullptr;
}

// The target is a window or webview label; every webview that carries it gets the event.
Answer emit_to(Env& env, const nlohmann::json& args) {
    auto target = TRY(string_arg(args, "target"));
    auto name = TRY(emittable_name(args));
    state_of(env);
    nlohmann::json payload = payload_of(args);
    for (WebviewState* s : all_states(env)) {
        if (s->window_label == target || s->webview_label == target) {
            deliver(*s, ListenerKind::event, name, payload);
        }
    }
    return nullptr;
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
