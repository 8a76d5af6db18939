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

void reset(WebviewState& state) {
    if (state.menubar != nullptr) {
        gtk_widget_destroy(state.menubar);
        state.menubar = nullptr;
    }
    if (state.popup) {
        gtk_widget_destroy(state.popup.get());
        state.popup.reset();
    }
    state.window_menu = 0;
    state.listeners.clear();
    state.resources.clear();
    // Decodes still running for the old document release nothing into the new one.
    ++state.document;
    state.image_bytes_reserved = 0;
}

void detach(WebviewState& state) {
    if (state.window != nullptr) {
        g_signal_handlers_disconnect_by_data(state.window, &state);
    }
    // The widgets go with the window; only the pointers to them are dropped here.
    state.menubar = nullptr;
    state.popup.reset();
    state.window_menu = 0;
    state.listeners.clear();
    state.resources.clear();
    ++state.document;
    state.image_bytes_reserved = 0;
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

void deliver(WebviewState& state, ListenerKind kind, std::string_view event,
             const nlohmann::json& payload) {
    if (state.webview == nullptr)
        return;
    std::string script;
    for (const Listener& l : state.listeners) {
        if (l.kind != kind || l.event != event)
            continue;
        nlohmann::json e = {{"event", event}, {"id", l.handler}, {"payload", payload}};
        // ASCII-only output with invalid UTF-8 replaced: the text is script source, and a
        // page's payload must never make the dump throw.
        script += "window.__KORVALUN__.__deliver(" + std::to_string(l.handler) + "," +
                  e.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");\n";
    }
    if (script.empty())
        return;
    webkit_web_view_evaluate_javascript(state.webview, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void emit_to_page(WebviewState& state, std::string_view event, const nlohmann::json& payload) {
    deliver(state, ListenerKind::application, event, payload);
    deliver(state, ListenerKind::event, event, payload);
}

}  // namespace korvalun::shell::stdapi
