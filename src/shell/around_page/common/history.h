#pragma once

// Back and forward in the webview's history, where there is somewhere to go: the window's
// keys and the mouse's side buttons do the same.
#include <webkit2/webkit2.h>

namespace korvalun::shell {

void go_back(WebKitWebView* view);
void go_forward(WebKitWebView* view);

}  // namespace korvalun::shell
