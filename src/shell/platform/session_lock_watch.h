#pragma once

// Follows the desktop session's own lock: logind's Lock for the session the program runs in
// and its PrepareForSleep before the system suspends (on the system bus), or, where logind
// is not there, the screensaver's ActiveChanged on the session bus. Each calls back on the
// interface thread; nothing here unlocks: only the user's password does that.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

class SessionLockWatch {
  public:
    enum class Reason { session_locked, screensaver, suspend };

    explicit SessionLockWatch(std::function<void(Reason)> on_lock);
    ~SessionLockWatch();
    SessionLockWatch(const SessionLockWatch&) = delete;
    SessionLockWatch& operator=(const SessionLockWatch&) = delete;

    // Entry points of the bus callbacks.
    void system_bus_ready(GDBusConnection* bus);
    void session_bus_ready(GDBusConnection* bus);
    void session_found(std::string path);
    void signal(GDBusConnection* bus, const char* path, const char* interface, const char* name,
                GVariant* parameters);

  private:
    std::function<void(Reason)> m_on_lock;
    GObjectPtr<GCancellable> m_cancel;
    GObjectPtr<GDBusConnection> m_system;
    GObjectPtr<GDBusConnection> m_session;
    std::vector<guint> m_system_subscriptions;
    std::vector<guint> m_session_subscriptions;
    std::string m_session_path;  // logind's object of our session, once known
};

}  // namespace korvalun::shell
