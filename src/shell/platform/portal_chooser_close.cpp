#include "shell/platform/portal_chooser_close.h"

#include <gio/gio.h>

namespace korvalun::shell {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
constexpr const char* request_interface = "org.freedesktop.portal.Request";

// Runs on the bus's own thread, for every message in and out: it only reads the message, and
// builds another in its place, and touches nothing of the toolkit's.
GDBusMessage* mend(GDBusConnection* /*bus*/, GDBusMessage* message, gboolean incoming,
                   gpointer /*data*/) noexcept {
    if (incoming != FALSE ||
        g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_member(message), "Close") != 0 ||
        g_strcmp0(g_dbus_message_get_interface(message), chooser_interface) != 0 ||
        g_strcmp0(g_dbus_message_get_path(message), portal_path) != 0 ||
        g_strcmp0(g_dbus_message_get_destination(message), portal_name) != 0) {
        return message;
    }
    GVariant* body = g_dbus_message_get_body(message);
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(o)"))) {
        return message;
    }
    const char* request = nullptr;
    g_variant_get(body, "(&o)", &request);
    GDBusMessage* close =
        g_dbus_message_new_method_call(portal_name, request, request_interface, "Close");
    g_dbus_message_set_flags(close, g_dbus_message_get_flags(message));
    g_dbus_message_set_serial(close, g_dbus_message_get_serial(message));
    g_object_unref(message);
    return close;
}

}  // namespace

void mend_portal_chooser_close() {
    static bool mended = false;
    if (mended) {
        return;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return;  // no bus, no portal
    }
    mended = true;
    // Kept, never released: the toolkit's connection is this same one, and the filter has to
    // last as long as the process does.
    g_dbus_connection_add_filter(bus, mend, nullptr, nullptr);
}

}  // namespace korvalun::shell
