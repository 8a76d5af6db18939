#include "shell/platform/network_process.h"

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

constexpr std::string_view log_target = "app_lib";
// The kernel cuts process names to 15 bytes.
constexpr std::string_view process_name = "WebKitNetworkPr";
// A network process that ends again this soon after the last one is not chased in a loop.
constexpr gint64 again_us = gint64{10} * G_USEC_PER_SEC;
constexpr guint renew_delay_ms = 1000;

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

}  // namespace

NetworkProcessWatch::NetworkProcessWatch(std::function<void()> on_ended)
    : m_on_ended(std::move(on_ended)) {}

NetworkProcessWatch::~NetworkProcessWatch() {
    stop();
    g_clear_handle_id(&m_tell_source, g_source_remove);
}

void NetworkProcessWatch::stop() {
    g_clear_handle_id(&m_source, g_source_remove);
    if (m_pidfd >= 0) {
        close(m_pidfd);
        m_pidfd = -1;
    }
}

void NetworkProcessWatch::look() {
    if (m_pidfd >= 0) {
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
    m_pidfd = fd;
    m_source = g_unix_fd_add(fd, G_IO_IN, &ended, this);
}

gboolean NetworkProcessWatch::ended(gint /*fd*/, GIOCondition /*condition*/,
                                    gpointer self) noexcept {
    auto* watch = static_cast<NetworkProcessWatch*>(self);
    watch->m_source = 0;  // removed by returning G_SOURCE_REMOVE
    watch->stop();
    const gint64 now = g_get_monotonic_time();
    if (watch->m_last_told_us != 0 && now - watch->m_last_told_us < again_us) {
        log::warn(log_target, "The network process ended again at once; not reloading");
        return G_SOURCE_REMOVE;
    }
    watch->m_last_told_us = now;
    log::warn(log_target, "The network process ended; reloading the page");
    // The process has gone before the engine has noticed: what is sent now would still go to
    // the one that ended. A moment later the engine starts a new one for what is asked of it.
    g_clear_handle_id(&watch->m_tell_source, g_source_remove);
    watch->m_tell_source = g_timeout_add(renew_delay_ms, &tell, watch);
    return G_SOURCE_REMOVE;
}

gboolean NetworkProcessWatch::tell(gpointer self) noexcept {
    auto* watch = static_cast<NetworkProcessWatch*>(self);
    watch->m_tell_source = 0;
    try {
        if (watch->m_on_ended) {
            watch->m_on_ended();
        }
    } catch (...) {
        log::warn(log_target, "reloading after the network process ended failed");
    }
    return G_SOURCE_REMOVE;
}

}  // namespace korvalun::shell
