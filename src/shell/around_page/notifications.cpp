/*
 * Hands the page's notifications to the desktop's notification service over the session bus and
 * brings its answers back. show sends one without waiting; the reply carries the service's id,
 * under which shown files the notification in m_notifications with a reference of its own. From
 * then on the service's signals are matched by that id, and a close from the page by the object.
 * m_tokens holds, under the same ids, what the service sent for taking the focus.
 */
#include "shell/around_page/notifications.h"

#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";
constexpr const char* notify_name = "org.freedesktop.Notifications";
constexpr const char* notify_path = "/org/freedesktop/Notifications";

Notifications* self_of(gpointer data) {
    return static_cast<Notifications*>(data);
}

gboolean on_show(WebKitWebView* /*view*/, WebKitNotification* notification,
                 gpointer self) noexcept {
    try {
        self_of(self)->show(notification);
    } catch (...) {
        log::warn(log_target, "a notification could not be shown");
    }
    // TRUE even when showing failed: it tells WebKit that the notification is dealt with, so its
    // own handling does not run.
    return TRUE;
}

void on_page_closed_notification(WebKitNotification* notification, gpointer self) noexcept {
    self_of(self)->notification_closed(notification);
}

void on_bus_signal(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                   const char* /*interface*/, const char* name, GVariant* parameters,
                   gpointer self) noexcept {
    try {
        // The type is checked before unpacking, since g_variant_get needs parameters of exactly
        // the format's type. A signal with another name or shape is ignored.
        if (g_strcmp0(name, "ActionInvoked") == 0 &&
            g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* action = nullptr;
            // The & borrows the string from parameters instead of copying it. It is good only
            // during this call, so a method that keeps it needs a copy.
            g_variant_get(parameters, "(u&s)", &id, &action);
            self_of(self)->action_invoked(id, action);
        } else if (g_strcmp0(name, "ActivationToken") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* token = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &token);
            self_of(self)->activation_token(id, token);
        } else if (g_strcmp0(name, "NotificationClosed") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 id = 0;
            guint32 reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            self_of(self)->server_closed(id);
        }
    } catch (...) {
        log::warn(log_target, "a notification event could not be handled");
    }
}

// A notification handed to the service: the page's notification, kept until the service
// answers with the id it chose.
struct Shown {
    // A bare pointer: it may be followed only after alive has shown that the object still exists.
    Notifications* notifications;
    WebKitNotification* notification;
    std::weak_ptr<bool> alive;
};

}  // namespace

Notifications::Notifications(GtkApplication* app, GtkWindow* window, WebKitWebView* view)
    : m_app(app), m_window(window), m_view(view) {
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
    // The application must be registered by now, or there is no connection to get. The connection
    // is borrowed, hence the reference taken below. Without one, show only logs.
    m_bus = g_application_get_dbus_connection(G_APPLICATION(app));
    if (m_bus != nullptr) {
        g_object_ref(m_bus);
        // No signal name is given, so every signal of this interface on this path arrives, and
        // on_bus_signal sorts them by name.
        m_bus_subscription = g_dbus_connection_signal_subscribe(
            m_bus, nullptr, notify_name, nullptr, notify_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            on_bus_signal, this, nullptr);
    }
}

Notifications::~Notifications() {
    *m_alive = false;
    g_signal_handlers_disconnect_by_data(m_view, this);
    for (auto& [id, notification] : m_notifications) {
        // Disconnected before the reference is dropped: others may still hold the notification,
        // and its closing would then call into an object that is gone.
        g_signal_handlers_disconnect_by_data(notification, this);
        g_object_unref(notification);
    }
    if (m_bus != nullptr) {
        g_dbus_connection_signal_unsubscribe(m_bus, m_bus_subscription);
        g_object_unref(m_bus);
    }
}

void Notifications::show(WebKitNotification* notification) {
    if (m_bus == nullptr) {
        log::warn(log_target, "no session bus: a notification was not shown");
        return;
    }
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions are a flat list of pairs, a key and then its label. The key \"default\" stands for a
    // click on the notification itself, and action_invoked waits for that same key.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", _("Open"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const char* id = g_application_get_application_id(G_APPLICATION(m_app));
    if (id != nullptr) {
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(id));
    }
    const char* name = g_get_application_name();
    // In order: program name, id to replace (0: a new notification), icon, title, body, actions,
    // hints and time to stay (-1: the service decides). A GVariant string may not be null, hence
    // the empty ones. The call below takes over the floating parameters.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", name != nullptr ? name : "", 0U,
                                         id != nullptr ? id : "", title != nullptr ? title : "",
                                         body != nullptr ? body : "", &actions, &hints, -1);
    // The reply may come after the page or this object has let go, so the notification gets a
    // reference of its own and m_alive is held weakly. The callback runs on failure too, and frees
    // both there.
    auto* pending = new Shown{this, WEBKIT_NOTIFICATION(g_object_ref(notification)), m_alive};
    g_dbus_connection_call(
        m_bus, notify_name, notify_path, notify_name, "Notify", parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* shown = static_cast<Shown*>(data);
            g_autoptr(GError) error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply != nullptr) {
                guint32 server_id = 0;
                g_variant_get(reply, "(u)", &server_id);
                g_variant_unref(reply);
                // The flag is expired once this object is gone, and false while its destructor
                // runs. In both cases the reply is dropped.
                if (!shown->alive.expired() && *shown->alive.lock()) {
                    shown->notifications->shown(shown->notification, server_id);
                }
            } else {
                log::warn(log_target, std::string("the desktop did not show a notification: ") +
                                          (error != nullptr ? error->message : "no reason"));
            }
            g_object_unref(shown->notification);
            delete shown;
        },
        pending);
}

void Notifications::shown(WebKitNotification* notification, guint32 id) {
    // A second reference, kept by the map: the one in Shown is released as soon as the reply has
    // been handled.
    m_notifications[id] = WEBKIT_NOTIFICATION(g_object_ref(notification));
    g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed_notification), this);
}

void Notifications::notification_closed(WebKitNotification* notification) {
    // The map is keyed by the service's id, so the object has to be searched for. m_bus is not
    // null when one is found, since entries come only from replies over it.
    for (auto it = m_notifications.begin(); it != m_notifications.end(); ++it) {
        if (it->second == notification) {
            // No callback, as nothing depends on the answer. The id is read before the entry is
            // erased, and when the service then reports the closing, server_closed finds no entry
            // and returns.
            g_dbus_connection_call(m_bus, notify_name, notify_path, notify_name,
                                   "CloseNotification", g_variant_new("(u)", it->first), nullptr,
                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
            g_signal_handlers_disconnect_by_data(notification, this);
            g_object_unref(notification);
            m_notifications.erase(it);
            return;
        }
    }
}

void Notifications::action_invoked(guint32 id, const std::string& action) {
    const auto found = m_notifications.find(id);
    // An id this object did not file is passed over, and so is one whose notification is already
    // closed.
    if (found == m_notifications.end() || action != "default") {
        return;
    }
    // Clicking a reminder brings the window to the front, as the page would expect. The
    // service may have sent a token for that (the desktop's way to let a program take the
    // focus on the user's behalf); without one, the click itself is the user's request.
    if (auto token = m_tokens.find(id); token != m_tokens.end()) {
        // Set before the window is presented, so that the request for the focus can carry it. A
        // token is used once and then dropped.
        gtk_window_set_startup_id(m_window, token->second.c_str());
        m_tokens.erase(token);
    }
    gtk_window_present(m_window);
    if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window))) {
        // Now, not at the time of the last input the window saw: that is older than whatever
        // took the focus since, and the display would refuse it.
        gdk_window_focus(window, GDK_CURRENT_TIME);
    }
    webkit_notification_clicked(found->second);
}

void Notifications::activation_token(guint32 id, const std::string& token) {
    // Kept only for a notification on file, until action_invoked takes it, so it helps only if it
    // comes before the click. A second token for the same id replaces the first.
    if (m_notifications.contains(id)) {
        m_tokens[id] = token;
    }
}

// The service has already taken the notification away, so nothing is sent back. Only the handler,
// the reference and the entries under this id go.
void Notifications::server_closed(guint32 id) {
    const auto found = m_notifications.find(id);
    if (found == m_notifications.end()) {
        return;
    }
    g_signal_handlers_disconnect_by_data(found->second, this);
    g_object_unref(found->second);
    m_notifications.erase(found);
    m_tokens.erase(id);
}

}  // namespace korvalun::shell
