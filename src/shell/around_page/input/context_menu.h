#pragma once

// The page's right-click menu without the entries that would open a second window or hand
// the page to a second place, and without "learn word", which would keep what the user typed
// outside the application's folders.
#include <webkit2/webkit2.h>

namespace korvalun::shell {

class ContextMenu {
  public:
    explicit ContextMenu(WebKitWebView* view);
    ~ContextMenu();
    ContextMenu(const ContextMenu&) = delete;
    ContextMenu& operator=(const ContextMenu&) = delete;

  private:
    WebKitWebView* m_view;
};

}  // namespace korvalun::shell
