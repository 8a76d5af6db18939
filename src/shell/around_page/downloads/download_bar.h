#pragma once

// The bar over the foot of the page that tells the user about downloads: what is saving and
// how far it got, where a file went, and the question when a page wants to save more files
// than the user asked for.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/around_page/common/arming.h"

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

    // Words only, without a progress line.
    void show(const std::string& text, Mode mode);
    // A download under way: text above a progress line at fraction (none: the size is not
    // known, and the line pulses) that says figures (sizes and time left).
    void show_progress(const std::string& text, std::optional<double> fraction,
                       const std::string& figures);
    void hide();

  private:
    static void on_button(GtkButton* button, gpointer self) noexcept;
    void put_away();
    void bring_back();
    void show_bar(const std::string& text, Mode mode);
    // Where the question stands: clear of the pointer, as every question the page causes.
    void place_question();

    Actions m_actions;
    GtkOverlay* m_overlay;
    GtkWidget* m_bar = nullptr;
    GtkLabel* m_text = nullptr;
    GtkProgressBar* m_progress = nullptr;
    // What brings back a bar the user put away while a download runs.
    GtkWidget* m_back = nullptr;
    Mode m_mode = Mode::note;
    bool m_shown = false;
    bool m_put_away = false;
    // The line for the tests, which read how far the bar got on standard error; never a name.
    bool m_tell_tests = false;
    GtkWidget* m_allow = nullptr;
    GtkWidget* m_cancel = nullptr;
    GtkWidget* m_open = nullptr;
    GtkWidget* m_reveal = nullptr;
    GtkWidget* m_close = nullptr;
    Arming m_arming;
};

}  // namespace korvalun::shell
