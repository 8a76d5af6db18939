#pragma once

// Internal to the shell: may name toolkit types.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/bridge/call.h"
#include "shell/core/application.h"
#include "shell/core/context.h"

namespace korvalun::shell::stdapi {

struct WebviewState;

// Everything a standard command may reach for the window the call came from, made from the
// call by the synchronous adapter. Any toolkit pointer may be null (unit tests run without a
// display): the commands that need it then answer an error instead of touching it.
struct Env {
    const Context& context;
    GtkWindow* window;
    WebKitWebView* webview;
    const std::string& window_label;
    const std::string& webview_label;
    // The vertical box between the window and the webview; a window menu is packed at its top.
    GtkBox* vbox = nullptr;
    // What the calling document holds; never null.
    WebviewState* page = nullptr;
};

}  // namespace korvalun::shell::stdapi
