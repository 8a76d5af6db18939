#include "shell/stdapi/state.h"

#include <algorithm>
#include <array>

#include "shell/internal.h"
#include "shell/stdapi/handler.h"

namespace korvalun::shell::stdapi {

namespace {

constexpr const char* page_key = "korvalun-page";
constexpr const char* webview_key = "korvalun-webview";

}  // namespace

WebviewState& state_of(Env& env) {
    return *env.page;
}

std::vector<PageRef> all_states(Env& env) {
    std::vector<PageRef> pages;
    if (env.app == nullptr) {
        pages.push_back({env.webview, *env.page});
        return pages;
    }
    for (ShellWindow* w : env.app->windows()) {
        pages.push_back({w->webview(), w->page()});
    }
    return pages;
}

void attach_page(WebviewState& state, GtkWindow* window, WebKitWebView* webview) {
    g_object_set_data(G_OBJECT(webview), page_key, &state);
    g_object_set_data(G_OBJECT(window), webview_key, webview);
}

WebviewState* page_of(WebKitWebView* webview) {
    return webview != nullptr
               ? static_cast<WebviewState*>(g_object_get_data(G_OBJECT(webview), page_key))
               : nullptr;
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
    if (window == nullptr)
        return;
    emit_to_page(static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), webview_key)),
                 event, payload);
}

void emit_to_page(WebKitWebView* webview, std::string_view event, const nlohmann::json& payload) {
    WebviewState* s = page_of(webview);
    if (s == nullptr)
        return;
    deliver(webview, *s, ListenerKind::application, event, payload);
    deliver(webview, *s, ListenerKind::event, event, payload);
}

}  // namespace korvalun::shell::stdapi
