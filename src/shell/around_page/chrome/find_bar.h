#pragma once

// Find in page: Ctrl+F opens a bar above the page; Enter and Shift+Enter, or the bar's arrows,
// go to the next and the previous match. The engine marks every match on the page and selects
// the current one, which stands out in a colour of its own while the bar is open; the bar says
// which it is ("3 of 11"), and screen readers hear it. Escape closes the bar.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/match_count.h"

namespace korvalun::shell {

class FindBar {
  public:
    // The bar, made when first opened (the window's find action), goes at the top of box,
    // above the webview. Escape in the bar closes it before the window's other keys see it:
    // made before the quick hide, whose double Escape it must not begin.
    FindBar(GtkWindow* window, GtkBox* box, WebKitWebView* view);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    void open();
    void close();
    void search();
    void next();
    void previous();
    void found();
    void not_found();
    void counted(unsigned matches);
    // A key reached the window; true when it was Escape in the bar, which closed it.
    [[nodiscard]] bool key_pressed(const GdkEventKey& event);

  private:
    void build();
    void show_position();

    GtkWindow* m_window;
    WebKitWebView* m_view;
    GtkBox* m_box;
    WebKitFindController* m_find;
    GtkSearchBar* m_bar = nullptr;
    GtkEntry* m_entry = nullptr;
    GtkLabel* m_count = nullptr;
    GtkButton* m_previous = nullptr;
    GtkButton* m_next = nullptr;
    GtkButton* m_close = nullptr;
    MatchCursor m_cursor;
    // Added to the page while the bar is open; ours to unref.
    WebKitUserStyleSheet* m_current_style = nullptr;
    bool m_style_added = false;
};

}  // namespace korvalun::shell
