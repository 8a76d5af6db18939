// A stand-in for the desktop portal's file chooser, for the end-to-end tests: it owns
// org.freedesktop.portal.Desktop on the session bus it is started on and answers OpenFile as
// the portal does, with a request whose dialog would be shown by the portal's own process.
// Nobody ever chooses in it: the request stays open until its asker closes it, as the portal
// closes one, through the request's own Close (the file chooser interface has none). It writes one
// line for each call to RECORD_FILE ("OpenFile TITLE", "Close"), after a first line "ready".
// A program told to use the portal (GTK_USE_PORTAL=1) asks it for the system's proxy and the
// network's state too: the network is there, and reached directly.
//
//     portal-file-chooser RECORD_FILE
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bus_service.h"

namespace {

constexpr const char* chooser_introspection = R"(<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// What a program told to use the portal asks of it besides.
constexpr const char* network_introspection = R"(<node>
  <interface name="org.freedesktop.portal.ProxyResolver">
    <method name="Lookup"><arg type="s" direction="in"/><arg type="as" direction="out"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.NetworkMonitor">
    <method name="GetAvailable"><arg type="b" direction="out"/></method>
    <method name="GetMetered"><arg type="b" direction="out"/></method>
    <method name="GetConnectivity"><arg type="u" direction="out"/></method>
    <method name="GetStatus"><arg type="a{sv}" direction="out"/></method>
    <method name="CanReach">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="b" direction="out"/>
    </method>
    <signal name="changed"/>
    <property name="version" type="u" access="read"/>
    <property name="available" type="b" access="read"/>
    <property name="metered" type="b" access="read"/>
    <property name="connectivity" type="u" access="read"/>
  </interface>
</node>)";

constexpr const char* request_introspection = R"(<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
  </interface>
</node>)";

constexpr const char* path = "/org/freedesktop/portal/desktop";
std::string record_file;
GDBusInterfaceInfo* request_interface = nullptr;

void record(const std::string& line) {
    std::ofstream(record_file, std::ios::app) << line << "\n";
}

void on_request_call(GDBusConnection* bus, const char* /*sender*/, const char* /*path*/,
                     const char* /*interface*/, const char* /*method*/, GVariant* /*parameters*/,
                     GDBusMethodInvocation* invocation, gpointer data) {
    record("Close");
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_unregister_object(bus, *static_cast<guint*>(data));
}

void on_call(GDBusConnection* bus, const char* sender, const char* /*path*/,
             const char* /*interface*/, const char* /*method*/, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer /*data*/) {
    const char* parent = nullptr;
    const char* title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    const char* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // Where the portal puts the request: the asker's unique name without its colon and with
    // its dots as underscores, then the asker's token.
    std::string name = sender != nullptr && *sender == ':' ? sender + 1 : "";
    for (char& c : name) {
        c = c == '.' ? '_' : c;
    }
    const std::string handle = std::string(path) + "/request/" + name + "/" + token;
    static const GDBusInterfaceVTable request_vtable = {on_request_call, nullptr, nullptr, {}};
    // The request keeps its own registration, to go when it is closed.
    auto* id = new guint(0);
    *id = g_dbus_connection_register_object(
        bus, handle.c_str(), request_interface, &request_vtable, id,
        [](gpointer data) { delete static_cast<guint*>(data); }, nullptr);
    record(std::string("OpenFile ") + title);
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
}

// Full connectivity (4), not metered.
void on_network_call(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                     const char* /*interface*/, const char* method, GVariant* /*parameters*/,
                     GDBusMethodInvocation* invocation, gpointer /*data*/) {
    const std::string name(method);
    if (name == "Lookup") {
        const char* direct[] = {"direct://", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", direct));
    } else if (name == "GetConnectivity") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 4U));
    } else if (name == "GetStatus") {
        GVariantBuilder status;
        g_variant_builder_init(&status, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&status, "{sv}", "available", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&status, "{sv}", "metered", g_variant_new_boolean(FALSE));
        g_variant_builder_add(&status, "{sv}", "connectivity", g_variant_new_uint32(4));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &status));
    } else {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(b)", name == "GetMetered" ? FALSE : TRUE));
    }
}

GVariant* on_get(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                 const char* /*interface*/, const char* property, GError** /*error*/,
                 gpointer /*data*/) {
    const std::string name(property);
    if (name == "available" || name == "metered") {
        return g_variant_new_boolean(name == "available" ? TRUE : FALSE);
    }
    return g_variant_new_uint32(name == "connectivity" ? 4 : 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: portal-file-chooser RECORD_FILE\n");
        return 2;
    }
    record_file = argv[1];
    request_interface = g_dbus_node_info_new_for_xml(request_introspection, nullptr)->interfaces[0];
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
    static const GDBusInterfaceVTable network_vtable = {on_network_call, on_get, nullptr, {}};
    GDBusNodeInfo* chooser = g_dbus_node_info_new_for_xml(chooser_introspection, nullptr);
    g_dbus_connection_register_object(bus, path, chooser->interfaces[0], &vtable, nullptr, nullptr,
                                      nullptr);
    GDBusNodeInfo* network = g_dbus_node_info_new_for_xml(network_introspection, nullptr);
    for (GDBusInterfaceInfo** i = network->interfaces; *i != nullptr; ++i) {
        g_dbus_connection_register_object(bus, path, *i, &network_vtable, nullptr, nullptr,
                                          nullptr);
    }
    if (!korvalun::tools::own_name(bus, "org.freedesktop.portal.Desktop")) {
        return 1;
    }
    record("ready");
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
