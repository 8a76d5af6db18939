/*
 * Steps through the webview's history, asking the engine first, so a call at either end does
 * nothing.
 */
#include "shell/around_page/common/history.h"

namespace korvalun::shell {

void go_back(WebKitWebView* view) {
    if (webkit_web_view_can_go_back(view)) {
        webkit_web_view_go_back(view);
    }
}

void go_forward(WebKitWebView* view) {
    if (webkit_web_view_can_go_forward(view)) {
        webkit_web_view_go_forward(view);
    }
}

}  // namespace korvalun::shell
