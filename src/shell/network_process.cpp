#include "shell/network_process.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr const char* watch_key = "korvalun-network-process-watch";
constexpr std::string_view log_target = "app_lib";
// The kernel cuts process names to 15 bytes.
constexpr std::string_view process_name = "WebKitNetworkPr";
// A network process that ends again this soon after a reload is not chased in a loop.
constexpr gint64 again_us = gint64{10} * G_USEC_PER_SEC;
constexpr guint renew_delay_ms = 1000;

struct Watch {
    WebKitWebView* view = nullptr;
    std::function<void()> renew;
    guint source = 0;
    int pidfd = -1;
    guint reload_source = 0;
    gint64 last_reload_us = 0;

    ~Watch() {
        stop();
        if (reload_source != 0) {
            g_source_remove(reload_source);
        }
    }
    void stop() {
        if (source != 0) {
            g_source_remove(source);
            source = 0;
        }
        if (pidfd >= 0) {
            close(pidfd);
            pidfd = -1;
        }
    }
};

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The network process among this program's descendants (the engine may start it through a
// sandbox helper), or 0.
pid_t find_network_process() {
    std::map<pid_t, std::vector<pid_t>> children;
    GDir* dir = g_dir_open("/proc", 0, nullptr);
    if (dir == nullptr) {
        return 0;
    }
    for (const char* name = g_dir_read_name(dir); name != nullptr; name = g_dir_read_name(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(name, &end, 10);
        if (end == name || *end != '\0') {
            continue;
        }
        const std::string stat = read_file(std::string("/proc/") + name + "/stat");
        const auto close_paren = stat.rfind(')');
        if (close_paren == std::string::npos || close_paren + 4 >= stat.size()) {
            continue;
        }
        // After ") " come the state and then the parent's pid.
        const long parent = std::strtol(stat.c_str() + close_paren + 4, nullptr, 10);
        children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(pid));
    }
    g_dir_close(dir);
    std::vector<pid_t> todo{getpid()};
    while (!todo.empty()) {
        const pid_t current = todo.back();
        todo.pop_back();
        for (const pid_t child : children[current]) {
            std::string comm = read_file("/proc/" + std::to_string(child) + "/comm");
            if (comm.starts_with(process_name)) {
                return child;
            }
            todo.push_back(child);
        }
    }
    return 0;
}

gboolean reload_page(gpointer data) noexcept {
    auto* watch = static_cast<Watch*>(data);
    watch->reload_source = 0;
    if (watch->renew) {
        watch->renew();
    }
    webkit_web_view_reload(watch->view);
    return G_SOURCE_REMOVE;
}

gboolean on_network_process_ended(gint /*fd*/, GIOCondition /*condition*/, gpointer data) noexcept {
    auto* watch = static_cast<Watch*>(data);
    watch->source = 0;  // removed by returning G_SOURCE_REMOVE
    watch->stop();
    const gint64 now = g_get_monotonic_time();
    if (watch->last_reload_us != 0 && now - watch->last_reload_us < again_us) {
        log::warn(log_target, "The network process ended again at once; not reloading");
        return G_SOURCE_REMOVE;
    }
    watch->last_reload_us = now;
    log::warn(log_target, "The network process ended; reloading the page");
    // The process has gone before the engine has noticed: what is sent now would still go to
    // the one that ended. A moment later the engine starts a new one for what is asked of it.
    watch->reload_source = g_timeout_add(renew_delay_ms, reload_page, watch);
    return G_SOURCE_REMOVE;
}

void look_for_network_process(Watch& watch) {
    if (watch.pidfd >= 0) {
        return;
    }
    const pid_t pid = find_network_process();
    if (pid == 0) {
        return;
    }
    // A pidfd turns readable when the process ends, without reaping it (the engine does).
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return;
    }
    watch.pidfd = fd;
    watch.source = g_unix_fd_add(fd, G_IO_IN, on_network_process_ended, &watch);
}

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) noexcept {
    // By the time a load commits the engine has a network process; after a reload that
    // brought a new one, this finds that one.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        look_for_network_process(*static_cast<Watch*>(data));
    }
}

void destroy_watch(gpointer data) noexcept {
    delete static_cast<Watch*>(data);
}

}  // namespace

void watch_network_process(WebKitWebView* view, std::function<void()> renew) {
    if (view == nullptr || g_object_get_data(G_OBJECT(view), watch_key) != nullptr) {
        return;
    }
    auto* watch = new Watch();
    watch->view = view;
    watch->renew = std::move(renew);
    g_object_set_data_full(G_OBJECT(view), watch_key, watch, destroy_watch);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
}

}  // namespace korvalun::shell
