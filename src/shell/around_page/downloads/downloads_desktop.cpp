#include <gio/gio.h>

#include <string>

#include "shell/around_page/downloads/download_text.h"
#include "shell/around_page/downloads/downloads.h"
#include "shell/platform/opener.h"
#include "shell/platform/tasks.h"
#include "support/i18n.h"

// Where downloads go, and what the bar's Open and Show in folder hand to the desktop.
namespace korvalun::shell {
namespace {

using namespace download_text;

// The desktop's file manager shows the file selected in its folder; without one, the folder
// opens with whatever the desktop uses for folders. Runs on the blocking pool.
Result<void> reveal(const std::string& path) {
    const std::string uri = file_uri(path);
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus != nullptr && !uri.empty()) {
        const char* items[] = {uri.c_str(), nullptr};
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply != nullptr) {
            return {};
        }
    }
    return open_with_default_app(file_uri(dir_name(path)));
}

// The download folder's path, whether or not it exists yet.
Result<std::string> download_folder_path() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special != nullptr && *special != '\0') {
        return std::string(special);
    }
    const char* home = g_get_home_dir();
    if (home == nullptr || *home == '\0') {
        return fail(_("there is no home folder to save downloads in"));
    }
    return std::string(home) + "/Downloads";
}

}  // namespace

Result<std::string> download_folder() {
    std::string dir = TRY(download_folder_path());
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        // TRANSLATORS: %s is a folder, as in "/home/ana/Downloads".
        return fail(i18n::fill(_("could not create the download folder %s"), {dir}));
    }
    return dir;
}

void clear_interrupted_downloads() {
    auto folder = download_folder_path();
    if (!folder) {
        return;
    }
    // A large download folder on a slow disk must not hold up the window; and should the pool
    // refuse (the program is ending), the next start looks again.
    (void)tasks::spawn_blocking([folder = std::move(*folder)] {
        const LeftoverSweep sweep = sweep_leftover_downloads(folder);
        if (sweep.removed > 0) {
            g_printerr("KorvaLUN: %s (%d)\n", download_texts.log_leftovers_removed, sweep.removed);
        }
        if (sweep.unexpected > 0) {
            g_printerr("KorvaLUN: %s (%d)\n", download_texts.log_leftovers_kept, sweep.unexpected);
        }
    });
}

void Downloads::open_file() {
    on_desktop(download_texts.could_not_open,
               [](const std::string& path) { return open_with_default_app(file_uri(path)); });
}

void Downloads::show_in_folder() {
    on_desktop(download_texts.could_not_reveal, reveal);
}

void Downloads::on_desktop(const char* pattern, Result<void> (*action)(const std::string& path)) {
    if (m_last_path.empty()) {
        return;
    }
    const std::string path = m_last_path;
    std::weak_ptr<bool> alive = m_alive;
    // The desktop may take a while to start an application: never on the interface thread,
    // and never behind the page's own work.
    const bool queued = tasks::spawn_launch([this, path, alive, pattern, action] {
        auto done = action(path);
        if (!done) {
            const std::string why = done.error().message;
            tasks::post_to_main([this, path, why, alive, pattern] {
                if (auto a = alive.lock(); a && *a) {
                    say(format(pattern, base_name(path), why), DownloadBar::Mode::saved, nullptr);
                }
            });
        }
    });
    if (!queued) {
        say(format(pattern, base_name(path), _(download_texts.closing)), DownloadBar::Mode::saved,
            nullptr);
    }
}

}  // namespace korvalun::shell
