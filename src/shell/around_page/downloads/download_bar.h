#pragma once

// The bar over the foot of the page that tells the user about downloads: what is saving and
// how far it got, where a file went, and the question when a page wants to save more files
// than the user asked for.
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace korvalun::shell {

class DownloadBar {
  public:
    enum class Mode {
        note,     // words only
        running,  // a download under way: Cancel
        asking,   // the page wants more files: Allow and Cancel
        saved,    // a file was saved: Open and Show in folder
    };
    struct Actions {
        std::function<void()> allow;
        std::function<void()> cancel;
        std::function<void()> open;
        std::function<void()> reveal;
    };

    DownloadBar(GtkOverlay* overlay, Actions actions);
    ~DownloadBar();
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    void show(const std::string& text, Mode mode);
    void hide();

  private:
    static void on_button(GtkButton* button, gpointer self) noexcept;

    Actions m_actions;
    GtkWidget* m_bar = nullptr;
    GtkLabel* m_text = nullptr;
    GtkWidget* m_allow = nullptr;
    GtkWidget* m_cancel = nullptr;
    GtkWidget* m_open = nullptr;
    GtkWidget* m_reveal = nullptr;
    GtkWidget* m_close = nullptr;
};

}  // namespace korvalun::shell
