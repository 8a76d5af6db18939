#pragma once

// What the tests' stand-in bus services share: one object with one interface, offered under a
// well-known name on the session bus they were started on.
#include <gio/gio.h>

#include <cstdio>

namespace korvalun::tools {

// Owns name on bus (replacing nobody, in no queue); false, with a line on standard error,
// when that cannot be done.
inline bool own_name(GDBusConnection* bus, const char* name) {
    g_autoptr(GError) error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4U), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &error);
    guint32 owned = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &owned);
        g_variant_unref(reply);
    }
    if (owned != 1) {
        std::fprintf(stderr, "could not own %s\n", name);
        return false;
    }
    return true;
}

// Registers the introspection's first interface at path and owns name; false, with a line on
// standard error, when that cannot be done.
inline bool offer_service(const char* introspection, const char* path, const char* name,
                          const GDBusInterfaceVTable* vtable) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return false;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    g_dbus_connection_register_object(bus, path, node->interfaces[0], vtable, nullptr, nullptr,
                                      nullptr);
    return own_name(bus, name);
}

}  // namespace korvalun::tools
