// A stand-in for the desktop's keyring, for the end-to-end tests: it owns
// org.freedesktop.secrets on the session bus it is started on and appends every method call
// it receives, on any object and interface, to a file as one JSON line; each call is answered
// with an error, as a locked keyring that offers nothing would. A test that expects the
// program to keep away from the keyring reads the file and finds only the first line.
//
//     secret-service-recorder RECORD_FILE
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "bus_service.h"

namespace {

std::string record_path;
std::mutex record_lock;

void record(const nlohmann::json& line) {
    const std::lock_guard<std::mutex> hold(record_lock);
    std::ofstream(record_path, std::ios::app) << line.dump() << "\n";
}

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// Runs on the bus's worker thread for every message that arrives.
GDBusMessage* on_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                         gpointer /*data*/) {
    if (incoming == FALSE ||
        g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message;
    }
    const char* destination = g_dbus_message_get_destination(message);
    if (destination != nullptr && std::string(destination) == "org.freedesktop.DBus") {
        return message;
    }
    record({{"sender", or_empty(g_dbus_message_get_sender(message))},
            {"path", or_empty(g_dbus_message_get_path(message))},
            {"interface", or_empty(g_dbus_message_get_interface(message))},
            {"method", or_empty(g_dbus_message_get_member(message))}});
    g_autoptr(GDBusMessage) error = g_dbus_message_new_method_error(
        message, "org.freedesktop.Secret.Error.IsLocked", "%s", "the stand-in keeps nothing");
    g_dbus_connection_send_message(bus, error, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(message);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: secret-service-recorder RECORD_FILE\n");
        return 2;
    }
    record_path = argv[1];
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    g_dbus_connection_add_filter(bus, on_message, nullptr, nullptr);
    if (!korvalun::tools::own_name(bus, "org.freedesktop.secrets")) {
        return 1;
    }
    record({{"ready", true}});
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
