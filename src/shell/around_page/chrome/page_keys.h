#pragma once

// Two keys users know from browsers: Ctrl+P prints the page with the print dialog the page's
// own print opens, and Escape stops a load that is under way (when nothing is loading, the
// page gets Escape as always).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvalun::shell {

class PageKeys {
  public:
    // Watches Escape on the view; Ctrl+P is the window's print action.
    PageKeys(GtkWindow* window, WebKitWebView* view);
    ~PageKeys();
    PageKeys(const PageKeys&) = delete;
    PageKeys& operator=(const PageKeys&) = delete;

    void print();
    // True when a load was under way and is stopped.
    bool stop_loading();

  private:
    GtkWindow* m_window;
    WebKitWebView* m_view;
};

}  // namespace korvalun::shell
