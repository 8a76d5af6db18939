#pragma once

// Internal to the shell: may name toolkit types.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/context.h"

namespace korvalun::shell::stdapi {

// Everything a standard command may reach for the window the call came from. Any toolkit
// pointer may be null (unit tests run without a display): the commands that need it then
// answer an error instead of touching it.
struct Env {
    const Context& context;
    GtkWindow* window;
    WebKitWebView* webview;
    const std::string& window_label;
    const std::string& webview_label;
    // The vertical box between the window and the webview; a window menu is packed at its top.
    GtkBox* vbox = nullptr;
};

// The single answer of a call: a JSON value, or a plain error text.
using Reply = std::function<void(std::expected<nlohmann::json, std::string>)>;

// Runs a standard command on the interface thread. Returns false when the shell has no
// handler for the name (the caller then answers with the not-found text). Never throws.
[[nodiscard]] bool dispatch(Env& env, std::string_view command, const nlohmann::json& args,
                            Reply reply);

// Called by the shell when the webview starts a new document, so that page-held state (event
// listeners, resources, the menus they show) of the old document is released.
void document_changed(WebKitWebView* webview);

}  // namespace korvalun::shell::stdapi
