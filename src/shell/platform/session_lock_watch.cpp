#include "shell/platform/session_lock_watch.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

constexpr const char* logind_name = "org.freedesktop.login1";
constexpr const char* logind_path = "/org/freedesktop/login1";
constexpr const char* logind_manager = "org.freedesktop.login1.Manager";
constexpr const char* logind_session = "org.freedesktop.login1.Session";
constexpr const char* properties = "org.freedesktop.DBus.Properties";
// The freedesktop name most desktops offer, and GNOME's own, each on its own name.
constexpr const char* freedesktop_screensaver = "org.freedesktop.ScreenSaver";
constexpr const char* gnome_screensaver = "org.gnome.ScreenSaver";
constexpr const char* screensavers[] = {freedesktop_screensaver, gnome_screensaver};

// The one boolean a signal carries, false for any other shape.
bool flag(GVariant* parameters) {
    gboolean value = FALSE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")) != FALSE) {
        g_variant_get(parameters, "(b)", &value);
    }
    return value != FALSE;
}

// Whether a PropertiesChanged of a logind session says LockedHint is now true.
bool locked_hint(GVariant* parameters) {
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")) == FALSE) {
        return false;
    }
    const char* interface = nullptr;
    g_autoptr(GVariant) changed = nullptr;
    g_autoptr(GVariant) invalidated = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, &invalidated);
    if (std::string_view(interface) != logind_session) {
        return false;
    }
    gboolean locked = FALSE;
    return g_variant_lookup(changed, "LockedHint", "b", &locked) != FALSE && locked != FALSE;
}

bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE;
}

void on_signal(GDBusConnection* bus, const char* /*sender*/, const char* path,
               const char* interface, const char* name, GVariant* parameters,
               gpointer self) noexcept {
    guarded("following the session's lock", [&] {
        static_cast<SessionLockWatch*>(self)->signal(bus, path, interface, name, parameters);
    });
}

void on_system_bus(GObject* /*source*/, GAsyncResult* result, gpointer self) noexcept {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (cancelled(error)) {
        return;  // the watch is gone
    }
    guarded("following the session's lock", [&] {
        // Without a system bus there is no logind: the screensaver's word counts.
        if (bus != nullptr) {
            static_cast<SessionLockWatch*>(self)->system_bus_ready(bus);
        }
    });
}

void on_session_bus(GObject* /*source*/, GAsyncResult* result, gpointer self) noexcept {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (cancelled(error) || bus == nullptr) {
        return;
    }
    guarded("following the screensaver",
            [&] { static_cast<SessionLockWatch*>(self)->session_bus_ready(bus); });
}

void on_session(GObject* source, GAsyncResult* result, gpointer self) noexcept {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        return;
    }
    guarded("following the session's lock", [&] {
        // No answer: no logind, or the program is in no session; the screensaver says instead.
        if (reply != nullptr) {
            const char* path = nullptr;
            g_variant_get(reply, "(&o)", &path);
            static_cast<SessionLockWatch*>(self)->session_found(path);
        }
    });
}

}  // namespace

SessionLockWatch::SessionLockWatch(std::function<void(Reason)> on_lock)
    : m_on_lock(std::move(on_lock)),
      m_cancel(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    g_bus_get(G_BUS_TYPE_SYSTEM, m_cancel.get(), on_system_bus, this);
    g_bus_get(G_BUS_TYPE_SESSION, m_cancel.get(), on_session_bus, this);
}

SessionLockWatch::~SessionLockWatch() {
    // What is still under way calls back with "cancelled" and touches nothing of this.
    g_cancellable_cancel(m_cancel.get());
    for (guint id : m_system_subscriptions) {
        g_dbus_connection_signal_unsubscribe(m_system.get(), id);
    }
    for (guint id : m_session_subscriptions) {
        g_dbus_connection_signal_unsubscribe(m_session.get(), id);
    }
}

void SessionLockWatch::system_bus_ready(GDBusConnection* bus) {
    m_system = GObjectPtr<GDBusConnection>::adopt(bus);
    // Before the session is asked for, so that no Lock sent after its answer can be missed.
    m_system_subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus, logind_name, logind_manager, "PrepareForSleep", logind_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr));
    m_system_subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus, logind_name, logind_session, "Lock", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        on_signal, this, nullptr));
    // GNOME Shell locks without a Lock: it sets the session's LockedHint.
    m_system_subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus, logind_name, properties, "PropertiesChanged", nullptr, logind_session,
        G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr));
    // The session the desktop says the program runs in, or else the one logind finds for the
    // process: a program started outside any session has none, and no Lock is for it.
    const char* id = g_getenv("XDG_SESSION_ID");
    const bool by_id = id != nullptr && *id != '\0';
    g_dbus_connection_call(
        bus, logind_name, logind_path, logind_manager, by_id ? "GetSession" : "GetSessionByPID",
        by_id ? g_variant_new("(s)", id) : g_variant_new("(u)", static_cast<guint32>(getpid())),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(), on_session, this);
}

void SessionLockWatch::session_bus_ready(GDBusConnection* bus) {
    m_session = GObjectPtr<GDBusConnection>::adopt(bus);
    for (const char* name : screensavers) {
        m_session_subscriptions.push_back(
            g_dbus_connection_signal_subscribe(bus, name, name, "ActiveChanged", nullptr, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr));
    }
}

void SessionLockWatch::session_found(std::string path) {
    m_session_path = std::move(path);
}

void SessionLockWatch::signal(GDBusConnection* bus, const char* path, const char* interface,
                              const char* name, GVariant* parameters) {
    const std::string_view member(name);
    const std::string_view iface(interface);
    const bool own_session = !m_session_path.empty() && m_session_path == path;
    std::optional<SessionEvent> event;
    if (bus == m_system.get() && iface == logind_manager && member == "PrepareForSleep") {
        event = SessionEvent{SessionSignal::prepare_for_sleep, flag(parameters)};
    } else if (bus == m_system.get() && iface == logind_session && member == "Lock") {
        event = SessionEvent{SessionSignal::session_lock, true, own_session};
    } else if (bus == m_system.get() && iface == properties && member == "PropertiesChanged") {
        event =
            SessionEvent{SessionSignal::session_locked_hint, locked_hint(parameters), own_session};
    } else if (bus == m_session.get() && member == "ActiveChanged") {
        event = SessionEvent{iface == gnome_screensaver ? SessionSignal::gnome_screensaver_active
                                                        : SessionSignal::screensaver_active,
                             flag(parameters)};
    }
    if (!event) {
        return;
    }
    if (const auto reason = session_lock_reason(*event, !m_session_path.empty())) {
        m_on_lock(*reason);
    }
}

}  // namespace korvalun::shell
