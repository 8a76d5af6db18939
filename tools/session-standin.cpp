// A stand-in for the desktop session's lock signals, for the end-to-end tests. As "logind" it
// owns org.freedesktop.login1 on the bus it is started on and answers GetSession and
// GetSessionByPID with /org/freedesktop/login1/session/SESSION; as "screensaver" it owns
// org.freedesktop.ScreenSaver. The test makes it send a signal through extra methods, as
// the real services do when the session locks or the computer is about to sleep:
// EmitLock(s session), EmitPrepareForSleep(b), EmitActiveChanged(b). As "logind" it also
// owns org.gnome.ScreenSaver and sends what GNOME Shell's own lock sends, which is no Lock:
// EmitLockedHint(s session, b) is the session object's PropertiesChanged of LockedHint,
// EmitGnomeActiveChanged(b) GNOME's ActiveChanged, and EmitGnomeLock(s session) the two in
// the order GNOME Shell sends them as its lock screen comes up. Each call it answers is
// written as a line to CALLS_FILE, which exists once the names are owned.
//
//     session-standin logind|screensaver CALLS_FILE SESSION
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bus_service.h"

namespace {

constexpr const char* logind_introspection = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSessionByPID">
      <arg type="u" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="EmitLock"><arg type="s" direction="in"/></method>
    <method name="EmitPrepareForSleep"><arg type="b" direction="in"/></method>
    <method name="EmitLockedHint">
      <arg type="s" direction="in"/><arg type="b" direction="in"/>
    </method>
    <method name="EmitGnomeActiveChanged"><arg type="b" direction="in"/></method>
    <method name="EmitGnomeLock"><arg type="s" direction="in"/></method>
    <signal name="PrepareForSleep"><arg type="b"/></signal>
  </interface>
</node>)";

constexpr const char* screensaver_introspection = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="EmitActiveChanged"><arg type="b" direction="in"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>)";

constexpr const char* logind_path = "/org/freedesktop/login1";
constexpr const char* screensaver_path = "/org/freedesktop/ScreenSaver";
constexpr const char* gnome_screensaver = "org.gnome.ScreenSaver";
constexpr const char* gnome_screensaver_path = "/org/gnome/ScreenSaver";
std::string calls_file;
std::string session;

std::string session_path(const std::string& id) {
    return std::string(logind_path) + "/session/" + id;
}

void emit_locked_hint(GDBusConnection* bus, const std::string& id, gboolean locked) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
    g_dbus_connection_emit_signal(bus, nullptr, session_path(id).c_str(),
                                  "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}@as)", "org.freedesktop.login1.Session",
                                                &changed, g_variant_new_strv(nullptr, 0)),
                                  nullptr);
}

void emit_gnome_active(GDBusConnection* bus, gboolean active) {
    g_dbus_connection_emit_signal(bus, nullptr, gnome_screensaver_path, gnome_screensaver,
                                  "ActiveChanged", g_variant_new("(b)", active), nullptr);
}

void on_call(GDBusConnection* bus, const char* /*sender*/, const char* /*path*/,
             const char* interface, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer /*data*/) {
    const std::string name(method);
    g_autofree char* args = g_variant_print(parameters, FALSE);
    std::ofstream(calls_file, std::ios::app) << name << " " << args << "\n";
    if (name == "GetSession" || name == "GetSessionByPID") {
        const std::string path = session_path(session);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        return;
    }
    if (name == "EmitLock") {
        const char* id = nullptr;
        g_variant_get(parameters, "(&s)", &id);
        g_dbus_connection_emit_signal(bus, nullptr, session_path(id).c_str(),
                                      "org.freedesktop.login1.Session", "Lock", nullptr, nullptr);
    } else if (name == "EmitLockedHint") {
        const char* id = nullptr;
        gboolean locked = FALSE;
        g_variant_get(parameters, "(&sb)", &id, &locked);
        emit_locked_hint(bus, id, locked);
    } else if (name == "EmitGnomeActiveChanged") {
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        emit_gnome_active(bus, active);
    } else if (name == "EmitGnomeLock") {
        // GNOME Shell's shield says it is active, then the shell sets the session's hint.
        const char* id = nullptr;
        g_variant_get(parameters, "(&s)", &id);
        emit_gnome_active(bus, TRUE);
        emit_locked_hint(bus, id, TRUE);
    } else if (name == "EmitPrepareForSleep") {
        gboolean sleeping = FALSE;
        g_variant_get(parameters, "(b)", &sleeping);
        g_dbus_connection_emit_signal(bus, nullptr, logind_path, interface, "PrepareForSleep",
                                      g_variant_new("(b)", sleeping), nullptr);
    } else {
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        g_dbus_connection_emit_signal(bus, nullptr, screensaver_path, interface, "ActiveChanged",
                                      g_variant_new("(b)", active), nullptr);
    }
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: session-standin logind|screensaver CALLS_FILE SESSION\n");
        return 2;
    }
    const std::string kind = argv[1];
    calls_file = argv[2];
    session = argv[3];
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    const bool logind = kind == "logind";
    if (!korvalun::tools::offer_service(
            logind ? logind_introspection : screensaver_introspection,
            logind ? logind_path : screensaver_path,
            logind ? "org.freedesktop.login1" : "org.freedesktop.ScreenSaver", &vtable)) {
        return 1;
    }
    if (logind) {
        g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus == nullptr || !korvalun::tools::own_name(bus, gnome_screensaver)) {
            return 1;
        }
    }
    std::ofstream(calls_file, std::ios::app) << "ready\n";
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
