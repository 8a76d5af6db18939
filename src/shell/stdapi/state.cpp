#include "shell/stdapi/state.h"

#include <algorithm>
#include <array>

#include "shell/stdapi/handler.h"

namespace korvalun::shell::stdapi {

WebviewState& state_of(Env& env) {
    return *env.page;
}

std::vector<WebviewState*> all_states(Env& env) {
    if (env.page->directory == nullptr) {
        return {env.page};
    }
    return env.page->directory->pages();
}

namespace {

// What the document held, once its menu widgets are gone or are going.
void forget_document(WebviewState& state) {
    state.menubar = nullptr;
    state.shown_items.clear();
    state.popup.reset();
    state.window_menu = 0;
    state.listeners.clear();
    state.resources.clear();
    // Decodes still running for the old document release nothing into the new one.
    ++state.document;
    state.image_bytes_reserved = 0;
    state.pixels_read_back.clear();
}

}  // namespace

void reset(WebviewState& state) {
    if (state.menubar != nullptr) {
        gtk_widget_destroy(state.menubar);
    }
    if (state.popup) {
        gtk_widget_destroy(state.popup.get());
    }
    forget_document(state);
}

void detach(WebviewState& state) {
    if (state.window != nullptr) {
        g_signal_handlers_disconnect_by_data(state.window, &state);
    }
    // The widgets go with the window; only the pointers to them are dropped here.
    forget_document(state);
    state.window = nullptr;
    state.vbox = nullptr;
    state.webview = nullptr;
    state.input = nullptr;
}

std::uint64_t next_resource_id() {
    static std::uint64_t next = 0;
    return ++next;
}

Result<Resource*> find_resource(WebviewState& state, std::uint64_t id) {
    auto it = state.resources.find(id);
    if (it == state.resources.end())
        return error("unknown resource id " + std::to_string(id));
    return &it->second;
}

bool is_application_event(std::string_view event) {
    static constexpr std::array<std::string_view, 4> names{"menu.activated", "window.focus_changed",
                                                           "window.moved", "window.resized"};
    return std::ranges::find(names, event) != names.end();
}

std::string payload_text(const nlohmann::json& payload) {
    // ASCII-only output with invalid UTF-8 replaced: the text becomes script source, and a
    // page's payload must never make the dump throw.
    return payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::size_t listeners_of(const WebviewState& state, ListenerKind kind, std::string_view event) {
    return static_cast<std::size_t>(std::ranges::count_if(
        state.listeners, [&](const Listener& l) { return l.kind == kind && l.event == event; }));
}

void deliver(WebviewState& state, ListenerKind kind, std::string_view event,
             std::string_view payload) {
    if (state.webview == nullptr)
        return;
    const std::size_t listeners = listeners_of(state, kind, event);
    if (listeners == 0)
        return;
    // The event object written around the payload's text, members in the order the JSON
    // writer gives them, so that the payload is written once and not once per listener.
    const std::string name = payload_text(nlohmann::json(std::string(event)));
    std::string script;
    script.reserve(listeners * (payload.size() + name.size() + 96));
    for (const Listener& l : state.listeners) {
        if (l.kind != kind || l.event != event)
            continue;
        const std::string id = std::to_string(l.handler);
        script.append("window.__KORVALUN__.__deliver(").append(id);
        script.append(R"(,{"event":)").append(name).append(R"(,"id":)").append(id);
        script.append(R"(,"payload":)").append(payload).append("});\n");
    }
    webkit_web_view_evaluate_javascript(state.webview, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void emit_to_page(WebviewState& state, std::string_view event, const nlohmann::json& payload) {
    const std::string text = payload_text(payload);
    deliver(state, ListenerKind::application, event, text);
    deliver(state, ListenerKind::event, event, text);
}

}  // namespace korvalun::shell::stdapi
