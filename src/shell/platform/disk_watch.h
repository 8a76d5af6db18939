#pragma once

// Keeps an eye on the file system that holds the data folder: how much room is left and
// whether it takes writes. The looks are statvfs and access, made on the blocking pool a few
// seconds apart, never on the interface thread (a network file system can take its time).
#include <glib.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/core/disk_space.h"

namespace korvalun::shell {

// One look at folder's file system; blocks.
[[nodiscard]] DiskFigures measure_disk(const std::string& folder);

class DiskWatch final {
  public:
    // Looks at once and then every few seconds; on_figures gets each look's figures on the
    // interface thread.
    DiskWatch(std::string folder, std::function<void(const DiskFigures&)> on_figures);
    ~DiskWatch();
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;

    // A look now (the user asks, or a failure was seen); one look at a time.
    void look();

  private:
    static gboolean on_timer(gpointer self) noexcept;
    void take(const DiskFigures& figures);

    std::string m_folder;
    std::function<void(const DiskFigures&)> m_on_figures;
    guint m_timer = 0;
    bool m_looking = false;
    // Looks come back after the watch may be gone; they hold a weak reference to this.
    std::shared_ptr<DiskWatch*> m_alive = std::make_shared<DiskWatch*>(this);
};

}  // namespace korvalun::shell
