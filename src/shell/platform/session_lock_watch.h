#pragma once

// Follows the desktop session's own lock: logind's Lock for the session the program runs in,
// that session's LockedHint and logind's PrepareForSleep before the system suspends (on the
// system bus), GNOME Shell's ActiveChanged and, where logind is not there, the freedesktop
// screensaver's ActiveChanged (on the session bus). Which of them lock is
// session_lock_reason's rule; each lock calls back on the interface thread. Nothing here
// unlocks: only the user's password does that.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/core/session_lock.h"
#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

class SessionLockWatch {
  public:
    using Reason = SessionLockReason;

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
