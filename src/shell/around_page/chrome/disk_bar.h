#pragma once

// With the data folder's disk full or read-only, a page may well say "saved" while nothing
// reaches the disk, and what the user entered is gone after a restart. A bar at the top of
// the window says so in plain words, before it happens (the disk is nearly full) and while it
// lasts, with what to do; it goes by itself when there is room again.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/core/disk_space.h"
#include "shell/platform/disk_watch.h"

namespace korvalun::shell {

class DiskBar final {
  public:
    // box holds the page; the bar goes above it, so that it covers none of the page and none
    // of the bars over it. Without a data folder there is nothing to watch.
    DiskBar(GtkBox* box, const std::optional<std::string>& data_dir);
    ~DiskBar();
    DiskBar(const DiskBar&) = delete;
    DiskBar& operator=(const DiskBar&) = delete;

    void show_figures(const DiskFigures& figures);
    // The bar's button: a look now, after the user made room.
    void check_now();

  private:
    void build();

    GtkBox* m_box;
    GtkWidget* m_bar = nullptr;  // made the first time there is something to say
    GtkLabel* m_text = nullptr;
    DiskState m_state = DiskState::fine;
    std::unique_ptr<DiskWatch> m_watch;
};

}  // namespace korvalun::shell
