#include "shell/stdapi/state.h"

#include <array>

#include "shell/stdapi/handler.h"

namespace korvalun::shell::stdapi {

namespace {

void forget_webview(gpointer /*data*/, GObject* where_the_object_was) noexcept {
    auto& states = all_states();
    auto it = states.find(reinterpret_cast<WebKitWebView*>(where_the_object_was));
    if (it == states.end())
        return;
    // The widgets went with the webview's window; only drop our pointers to them.
    it->second.menubar = nullptr;
    it->second.popup.reset();
    states.erase(it);
}

}  // namespace

std::map<WebKitWebView*, WebviewState>& all_states() {
    static std::map<WebKitWebView*, WebviewState> states;
    return states;
}

WebviewState& state_of(Env& env) {
    auto& states = all_states();
    auto [it, created] = states.try_emplace(env.webview);
    if (created && env.webview != nullptr) {
        g_object_weak_ref(G_OBJECT(env.webview), forget_webview, nullptr);
    }
    WebviewState& s = it->second;
    s.window_label = env.window_label;
    s.webview_label = env.webview_label;
    s.window = env.window;
    s.vbox = env.vbox;
    return s;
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
}

std::uint64_t next_resource_id() {
    static std::uint64_t next = 0;
    return ++next;
}

std::expected<Resource*, std::string> find_resource(WebviewState& state, std::uint64_t id) {
    auto it = state.resources.find(id);
    if (it == state.resources.end())
        return error("unknown resource id " + std::to_string(id));
    return &it->second;
}

bool is_application_event(std::string_view event) {
    static constexpr std::array<std::string_view, 4> names{"menu.activated", "window.focus_changed",
                                                           "window.moved", "window.resized"};
    for (std::string_view n : names) {
        if (n == event)
            return true;
    }
    return false;
}

void deliver(WebKitWebView* webview, WebviewState& state, ListenerKind kind, std::string_view event,
             const nlohmann::json& payload) {
    if (webview == nullptr)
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
    webkit_web_view_evaluate_javascript(webview, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void emit_application_event(GtkWindow* window, std::string_view event,
                            const nlohmann::json& payload) {
    for (auto& [webview, s] : all_states()) {
        if (webview == nullptr || s.window != window)
            continue;
        deliver(webview, s, ListenerKind::application, event, payload);
        deliver(webview, s, ListenerKind::event, event, payload);
    }
}

void emit_to_page(WebKitWebView* webview, std::string_view event, const nlohmann::json& payload) {
    auto& states = all_states();
    auto it = states.find(webview);
    if (webview == nullptr || it == states.end())
        return;
    deliver(webview, it->second, ListenerKind::application, event, payload);
    deliver(webview, it->second, ListenerKind::event, event, payload);
}

}  // namespace korvalun::shell::stdapi
