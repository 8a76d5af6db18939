// A stand-in for the desktop's notification service, for the end-to-end tests: it owns
// org.freedesktop.Notifications on the session bus it is started on, appends every Notify
// call to a file as one JSON line, and clicks a notification when the test asks through the
// extra method Click(u id), as a user clicking the bubble would. With --markup it says it
// reads markup in the body ("body-markup"), as most desktops' services do.
//
//     notification-recorder [--markup] RECORD_FILE
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bus_service.h"

namespace {

// GDBus checks each incoming call against this XML and hands it to on_call, which tells the
// methods apart by name and replies before it returns. main sets record_path and reads_markup
// before it offers the service, and calls are handled only once its loop runs, so on_call finds
// both settled. A run appends a ready line first, then one line per Notify or CloseNotification in
// order of arrival; Click and the two queries leave none.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Click"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

std::string record_path;
// Raised before use, so the first new notification gets 1; 0 stays free to mean "replaces nothing"
// in a Notify call.
guint32 last_id = 0;
bool reads_markup = false;

// The temporary stream closes at the end of the statement, so the line is in the file when this
// returns.
void record(const nlohmann::json& line) {
    std::ofstream(record_path, std::ios::app) << line.dump() << "\n";
}

void on_call(GDBusConnection* bus, const char* /*sender*/, const char* path, const char* interface,
             const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer /*data*/) {
    const std::string name(method);
    if (name == "Notify") {
        const char* app = nullptr;
        guint32 replaces = 0;
        const char* icon = nullptr;
        const char* summary = nullptr;
        const char* body = nullptr;
        GVariant* actions = nullptr;
        GVariant* hints = nullptr;
        gint32 timeout = 0;
        // "&s" lends strings that belong to parameters, while "@" hands out new references to
        // actions and hints, which have to be unreferenced below.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                      &actions, &hints, &timeout);
        // A replacing call keeps its id and leaves the counter alone: replaces 0, 1, 0 in turn
        // gives ids 1, 1, 2.
        nlohmann::json line = {
            {"app_name", app},         {"app_icon", icon},
            {"summary", summary},      {"body", body},
            {"replaces_id", replaces}, {"id", replaces != 0 ? replaces : ++last_id}};
        gsize count = 0;
        // Only the array is ours to free; the strings in it belong to actions, which must outlive
        // the loop.
        g_autofree const char** list = g_variant_get_strv(actions, &count);
        // Set outright, so that a call without actions records [] and not a missing key.
        line["actions"] = nlohmann::json::array();
        for (gsize i = 0; i < count; ++i) {
            line["actions"].push_back(list[i]);
        }
        const char* entry = nullptr;
        if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) {
            line["desktop_entry"] = entry;
        }
        g_variant_unref(actions);
        g_variant_unref(hints);
        // Written before the reply, so a caller that has its id can already find the line.
        record(line);
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(u)", line["id"].get<guint32>()));
    } else if (name == "Click") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        // With no destination the signal is broadcast, and it goes out ahead of the reply to
        // Click.
        g_dbus_connection_emit_signal(bus, nullptr, path, interface, "ActionInvoked",
                                      g_variant_new("(us)", id, "default"), nullptr);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "CloseNotification") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        record({{"closed", id}});
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "GetCapabilities") {
        // Without markup the third entry is null and ends the list after "body".
        const char* caps[] = {"actions", "body", reads_markup ? "body-markup" : nullptr, nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else {
        // GetServerInformation is the one method left here; another added to the XML needs its own
        // branch above, or it would get these four strings.
        g_dbus_method_invocation_return_value(
            invocation,
            g_variant_new("(ssss)", "notification-recorder", "KorvaLUN e2e", "1", "1.2"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    reads_markup = argc == 3 && std::string(argv[1]) == "--markup";
    if (argc != 2 && !reads_markup) {
        std::fprintf(stderr, "usage: notification-recorder [--markup] RECORD_FILE\n");
        return 2;
    }
    record_path = argv[argc - 1];
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    if (!korvalun::tools::offer_service(introspection, "/org/freedesktop/Notifications",
                                        "org.freedesktop.Notifications", &vtable)) {
        return 1;
    }
    // The name is owned by now, so a test that waits for this line can call at once.
    record({{"ready", true}});
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
