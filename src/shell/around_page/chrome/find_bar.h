#pragma once

// Find in page: Ctrl+F opens a bar above the page; Enter and Shift+Enter go to the next and
// the previous match, the bar shows how many there are, Escape closes it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvalun::shell {

class FindBar {
  public:
    // The bar, made when first opened (the window's find action), goes at the top of box,
    // above the webview.
    FindBar(GtkBox* box, WebKitWebView* view);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    void open();
    void close();
    void search();
    void next();
    void previous();
    void show_count(unsigned matches);

  private:
    void build();

    WebKitWebView* m_view;
    GtkBox* m_box;
    WebKitFindController* m_find;
    GtkSearchBar* m_bar = nullptr;
    GtkEntry* m_entry = nullptr;
    GtkLabel* m_count = nullptr;
    GtkButton* m_close = nullptr;
};

}  // namespace korvalun::shell
