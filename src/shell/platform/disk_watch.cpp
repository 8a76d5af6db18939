#include "shell/platform/disk_watch.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "shell/core/guarded.h"
#include "shell/platform/state_file.h"
#include "shell/platform/tasks.h"

namespace korvalun::shell {
namespace {

// Often enough that a disk filling while the user types is told within moments; statvfs is
// cheap, and the look runs off the interface thread.
constexpr guint look_every_seconds = 5;

}  // namespace

DiskFigures measure_disk(const std::string& folder) {
    DiskFigures figures;
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) == 0) {
        figures.available_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
        figures.read_only = (fs.f_flag & ST_RDONLY) != 0;
    } else {
        // No figures is no reason to alarm anyone; the writability test below still speaks.
        figures.available_bytes = disk_low_bytes + disk_leave_margin_bytes;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0 && (errno == EROFS || errno == EACCES)) {
        figures.read_only = true;
    }
    figures.write_error = take_state_write_error();
    return figures;
}

DiskWatch::DiskWatch(std::string folder, std::function<void(const DiskFigures&)> on_figures)
    : m_folder(std::move(folder)), m_on_figures(std::move(on_figures)) {
    m_timer = g_timeout_add_seconds(look_every_seconds, on_timer, this);
    look();
}

DiskWatch::~DiskWatch() {
    g_clear_handle_id(&m_timer, g_source_remove);
}

gboolean DiskWatch::on_timer(gpointer self) noexcept {
    guarded("the disk watch", [&] { static_cast<DiskWatch*>(self)->look(); });
    return G_SOURCE_CONTINUE;
}

void DiskWatch::look() {
    if (m_looking) {
        return;
    }
    m_looking = true;
    std::weak_ptr<DiskWatch*> alive = m_alive;
    const bool queued = tasks::spawn_blocking([folder = m_folder, alive] {
        const DiskFigures figures = measure_disk(folder);
        tasks::post_to_main([alive, figures] {
            if (const auto watch = alive.lock()) {
                guarded("the disk watch", [&] { (*watch)->take(figures); });
            }
        });
    });
    if (!queued) {
        m_looking = false;  // the program is ending
    }
}

void DiskWatch::take(const DiskFigures& figures) {
    m_looking = false;
    if (m_on_figures) {
        m_on_figures(figures);
    }
}

}  // namespace korvalun::shell
