// A stand-in for the desktop portal's settings, for the end-to-end tests: it owns
// org.freedesktop.portal.Desktop on the session bus it is started on and answers Read,
// ReadOne and ReadAll for org.freedesktop.appearance color-scheme. The test changes the value
// through the extra method SetColorScheme(u), which emits SettingChanged as a desktop does
// when the user flips its dark switch.
//
//     portal-settings READY_FILE COLOR_SCHEME
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bus_service.h"

namespace {

constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="SetColorScheme"><arg type="u" direction="in"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* appearance = "org.freedesktop.appearance";
guint32 color_scheme = 0;

void on_call(GDBusConnection* bus, const char* /*sender*/, const char* /*path*/,
             const char* interface, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer /*data*/) {
    const std::string name(method);
    if (name == "Read" || name == "ReadOne") {
        const char* ns = nullptr;
        const char* key = nullptr;
        g_variant_get(parameters, "(&s&s)", &ns, &key);
        if (std::string(ns) != appearance || std::string(key) != "color-scheme") {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return;
        }
        GVariant* value = g_variant_new_uint32(color_scheme);
        // Read wraps the value in one more variant, as the portal always did.
        if (name == "Read") {
            value = g_variant_new_variant(value);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    } else if (name == "ReadAll") {
        GVariantBuilder inner;
        g_variant_builder_init(&inner, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&inner, "{sv}", "color-scheme", g_variant_new_uint32(color_scheme));
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
        g_variant_builder_add(&all, "{sa{sv}}", appearance, &inner);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
    } else {
        g_variant_get(parameters, "(u)", &color_scheme);
        g_dbus_connection_emit_signal(
            bus, nullptr, path, interface, "SettingChanged",
            g_variant_new("(ssv)", appearance, "color-scheme", g_variant_new_uint32(color_scheme)),
            nullptr);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

GVariant* on_get(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                 const char* /*interface*/, const char* /*property*/, GError** /*error*/,
                 gpointer /*data*/) {
    return g_variant_new_uint32(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: portal-settings READY_FILE COLOR_SCHEME\n");
        return 2;
    }
    color_scheme = static_cast<guint32>(std::strtoul(argv[2], nullptr, 10));
    static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
    if (!korvalun::tools::offer_service(introspection, path, "org.freedesktop.portal.Desktop",
                                        &vtable)) {
        return 1;
    }
    std::ofstream(argv[1]) << "ready\n";
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
