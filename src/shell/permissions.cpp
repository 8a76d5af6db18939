/*
 * Answers the web page's permission requests and state queries from remembered answers, asking the
 * user in a dialog when there is none, and passes the page's notifications to the desktop's
 * notification service over D-Bus. WebKit and bus signals enter through small static callbacks
 * that forward to the Permissions object given as their user data. Answers are kept for a single
 * origin, the one derived from the trusted address at construction, and written to a file if there
 * is a data folder. Notifications sent out are tracked by the id the service returns, which ties
 * later clicks, tokens and closings to the page's object.
 */
#include "shell/permissions.h"

#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";
constexpr const char* notify_name = "org.freedesktop.Notifications";
constexpr const char* notify_path = "/org/freedesktop/Notifications";

Permissions* self_of(gpointer data) {
    return static_cast<Permissions*>(data);
}

std::string origin_of(const char* uri) {
    if (uri == nullptr) {
        return {};
    }
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    if (origin == nullptr) {
        return {};
    }
    g_autofree char* text = webkit_security_origin_to_string(origin);
    webkit_security_origin_unref(origin);
    return text != nullptr ? text : "";
}

// Sorts a request by its GObject type; nullopt makes handle_request deny it without asking. For
// media, a request for both devices becomes its own feature rather than two questions, so its
// answer is looked up under camera_and_microphone and not under camera or microphone.
std::optional<Feature> feature_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return Feature::notifications;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return Feature::geolocation;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return Feature::clipboard_read;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Sharing the screen is not something this application needs.
        if (webkit_user_media_permission_is_for_display_device(media) != FALSE) {
            return std::nullopt;
        }
        const bool audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE;
        const bool video = webkit_user_media_permission_is_for_video_device(media) != FALSE;
        if (audio && video) {
            return Feature::camera_and_microphone;
        }
        return video ? Feature::camera : Feature::microphone;
    }
    return std::nullopt;
}

// Searches the listed features for the one whose feature_name equals the queried name.
// camera_and_microphone is not in the list, so no query resolves to it. A null or unknown name
// gives nullopt, and handle_query then leaves the reply to the engine.
std::optional<Feature> feature_named(const char* name) {
    for (const Feature f : {Feature::notifications, Feature::geolocation, Feature::camera,
                            Feature::microphone, Feature::clipboard_read}) {
        if (name != nullptr && feature_name(f) == name) {
            return f;
        }
    }
    return std::nullopt;
}

// An exception must not unwind into GLib's C code, so it is turned into a denial here. TRUE tells
// WebKit the request is taken care of, even when the answer comes later from the dialog.
gboolean on_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request,
                    gpointer self) noexcept {
    try {
        self_of(self)->handle_request(request);
    } catch (...) {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

gboolean on_query(WebKitWebView* /*view*/, WebKitPermissionStateQuery* query,
                  gpointer self) noexcept {
    try {
        return self_of(self)->handle_query(query) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void on_initialize(WebKitWebContext* /*context*/, gpointer self) noexcept {
    self_of(self)->initialize_notifications();
}

gboolean on_show(WebKitWebView* /*view*/, WebKitNotification* notification,
                 gpointer self) noexcept {
    try {
        self_of(self)->show(notification);
    } catch (...) {
        log::warn(log_target, "a notification could not be shown");
    }
    // TRUE stops WebKit from also showing the notification by its own means, even if show failed
    // or found no bus.
    return TRUE;
}

void on_page_closed_notification(WebKitNotification* notification, gpointer self) noexcept {
    self_of(self)->notification_closed(notification);
}

// Sorts the service's signals by member name. The parameter type is checked before each unpacking
// because g_variant_get requires a format that matches the value. The strings read with &s point
// into parameters and last only as long as it does; the handlers take them as std::string.
void on_bus_signal(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                   const char* /*interface*/, const char* name, GVariant* parameters,
                   gpointer self) noexcept {
    try {
        if (g_strcmp0(name, "ActionInvoked") == 0 &&
            g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* action = nullptr;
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

// One open question: the request stays referenced until the user answers.
struct Question {
    Permissions* permissions;
    WebKitPermissionRequest* request;
    Feature feature;
};

// Runs once per dialog and releases what ask() set up: the reference on the request, the Question
// and the dialog. Allow and Deny go through Permissions::answer and are remembered. Another
// response, such as closing the window, denies this request only, so the next one asks again.
void on_response(GtkDialog* dialog, int response, gpointer data) noexcept {
    auto* question = static_cast<Question*>(data);
    const Answer answer = response == GTK_RESPONSE_ACCEPT ? Answer::granted : Answer::denied;
    try {
        // Closing the dialog without choosing decides nothing for later.
        if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
            question->permissions->answer(question->request, question->feature, answer);
        } else {
            webkit_permission_request_deny(question->request);
        }
    } catch (...) {
        // answer() stores and saves before it allows or denies, so an exception from those steps
        // leaves the request undecided, and it is denied here.
        webkit_permission_request_deny(question->request);
    }
    g_object_unref(question->request);
    delete question;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A notification handed to the service: the page's notification, kept until the service
// answers with the id it chose.
struct Shown {
    // May be used only after alive has been checked, since the service's reply can arrive when the
    // Permissions object is already gone.
    Permissions* permissions;
    WebKitNotification* notification;
    std::weak_ptr<bool> alive;
};

}  // namespace

Permissions::Permissions(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                         WebKitWebContext* context, std::optional<std::string> data_dir,
                         const std::string& trusted_uri)
    : m_app(app),
      m_window(window),
      m_view(view),
      m_context(context),
      m_origin(origin_of(trusted_uri.c_str())) {
    if (WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(trusted_uri.c_str())) {
        const char* host = webkit_security_origin_get_host(origin);
        m_host = host != nullptr ? host : "";
        webkit_security_origin_unref(origin);
    }
    // Without a data folder m_file stays empty: nothing is loaded, save() returns at once, and
    // answers last only as long as this object. A file that cannot be read leaves the store as it
    // was constructed.
    if (data_dir) {
        m_file = *data_dir + "/" + std::string(permissions_file_name);
        g_autofree char* text = nullptr;
        gsize length = 0;
        if (g_file_get_contents(m_file->c_str(), &text, &length, nullptr) != FALSE) {
            m_store = PermissionStore::parse(std::string_view(text, length));
        }
    }
    g_signal_connect(view, "permission-request", G_CALLBACK(on_request), this);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query), this);
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_initialize),
                     this);
    m_bus = g_application_get_dbus_connection(G_APPLICATION(app));
    if (m_bus != nullptr) {
        g_object_ref(m_bus);
        // The member name is left null, so one subscription delivers all the service's signals on
        // this path, and on_bus_signal picks out those it knows. The subscription id is meaningful
        // only while m_bus is set, as the destructor assumes.
        m_bus_subscription = g_dbus_connection_signal_subscribe(
            m_bus, nullptr, notify_name, nullptr, notify_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            on_bus_signal, this, nullptr);
    }
}

// Clearing m_alive tells a Notify reply still on its way not to call back into this object. The
// handlers are then disconnected by their data pointer, this, so the view and the context must
// still exist here. Each tracked notification gives up both its closed handler and the reference
// taken in shown().
Permissions::~Permissions() {
    *m_alive = false;
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context, this);
    for (auto& [id, notification] : m_notifications) {
        g_signal_handlers_disconnect_by_data(notification, this);
        g_object_unref(notification);
    }
    if (m_bus != nullptr) {
        g_dbus_connection_signal_unsubscribe(m_bus, m_bus_subscription);
        g_object_unref(m_bus);
    }
}

// Compares the address the view shows at this moment, so the result can change after a navigation.
// The test for an empty m_origin matters because an unusable address also gives an empty origin,
// and two empty strings would compare equal.
bool Permissions::from_trusted_page() const {
    return !m_origin.empty() && origin_of(webkit_web_view_get_uri(m_view)) == m_origin;
}

// Unsupported features and pages of another origin are denied before the store is consulted, so no
// dialog appears for them. A remembered answer decides at once; only a feature without one reaches
// ask(), which returns with the request still open.
void Permissions::handle_request(WebKitPermissionRequest* request) {
    const auto feature = feature_of(request);
    if (!feature || !from_trusted_page()) {
        webkit_permission_request_deny(request);
        return;
    }
    if (const auto known = m_store.answer(m_origin, *feature)) {
        if (*known == Answer::granted) {
            webkit_permission_request_allow(request);
        } else {
            webkit_permission_request_deny(request);
        }
        return;
    }
    ask(request, *feature);
}

void Permissions::ask(WebKitPermissionRequest* request, Feature feature) {
    GtkWidget* dialog = gtk_message_dialog_new(
        m_window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Allow %s to %s?", m_host.c_str(),
        std::string(feature_question(feature)).c_str());
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "KorvaLUN remembers your answer for %s. Deleting KorvaLUN's data folder forgets it.",
        m_host.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Deny", GTK_RESPONSE_REJECT, "_Allow",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Nothing is allowed by a key pressed without looking.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    // The reference keeps the request alive after the signal handler returns, because the dialog
    // is shown without waiting for it. on_response gives it back.
    auto* question = new Question{this, WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), feature};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), question);
    gtk_widget_show_all(dialog);
}

// Remembers the answer before telling WebKit, so a query the page makes right after the decision
// already sees it. A failed write is only logged by save(): the answer still holds in memory and
// for this request.
void Permissions::answer(WebKitPermissionRequest* request, Feature feature, Answer answer) {
    m_store.remember(m_origin, feature, answer);
    save();
    if (answer == Answer::granted) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
}

void Permissions::save() const {
    if (!m_file) {
        return;
    }
    const std::string text = m_store.serialize();
    g_autoptr(GError) error = nullptr;
    // The consistent flag makes GLib replace the file as a whole, so a crash during the write does
    // not leave half of the new text. Mode 0600 gives a newly created file to its owner alone.
    if (g_file_set_contents_full(m_file->c_str(), text.c_str(), static_cast<gssize>(text.size()),
                                 G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error) == FALSE) {
        log::warn(log_target, std::string("could not keep the permission answer: ") +
                                  (error != nullptr ? error->message : "unknown error"));
    }
}

bool Permissions::handle_query(WebKitPermissionStateQuery* query) {
    const auto feature = feature_named(webkit_permission_state_query_get_name(query));
    if (!feature) {
        return false;  // the engine's own answer
    }
    // Denied is the starting value and stays for a query from another origin or while the view
    // shows another page. For the trusted origin, no stored answer gives PROMPT, a granted one
    // GRANTED and a denied one DENIED, matching what handle_request would do.
    WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
    g_autofree char* text = origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr;
    if (text != nullptr && m_origin == text && from_trusted_page()) {
        const auto known = m_store.answer(m_origin, *feature);
        state = !known                      ? WEBKIT_PERMISSION_STATE_PROMPT
                : *known == Answer::granted ? WEBKIT_PERMISSION_STATE_GRANTED
                                            : WEBKIT_PERMISSION_STATE_DENIED;
    }
    webkit_permission_state_query_finish(query, state);
    return true;
}

// Tells WebKit the remembered notification answer when it asks for initial permissions. The
// one-element list goes in either the allowed or the disallowed place: a stored denial passes null
// and then the list. With no answer stored, nothing is set. g_list_free releases only the node, so
// the origin needs its own unref.
void Permissions::initialize_notifications() {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(m_origin.c_str());
    if (origin == nullptr) {
        return;
    }
    GList* list = g_list_append(nullptr, origin);
    const auto known = m_store.answer(m_origin, Feature::notifications);
    if (known) {
        webkit_web_context_initialize_notification_permissions(
            m_context, *known == Answer::granted ? list : nullptr,
            *known == Answer::denied ? list : nullptr);
    }
    g_list_free(list);
    webkit_security_origin_unref(origin);
}

void Permissions::show(WebKitNotification* notification) {
    if (m_bus == nullptr) {
        log::warn(log_target, "no session bus: a notification was not shown");
        return;
    }
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions come as pairs of key and label. The key "default" stands for a click on the
    // notification itself and is the one action_invoked accepts.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const char* id = g_application_get_application_id(G_APPLICATION(m_app));
    if (id != nullptr) {
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(id));
    }
    const char* name = g_get_application_name();
    // The 0 means that no earlier notification is replaced, and -1 leaves the display time to the
    // service. g_variant_new consumes both builders, and the D-Bus call takes over the floating
    // result, so none of them is freed here.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", name != nullptr ? name : "", 0U,
                                         id != nullptr ? id : "", title != nullptr ? title : "",
                                         body != nullptr ? body : "", &actions, &hints, -1);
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
                // Checked before permissions is touched. The notification's reference and the
                // Shown are released below in either case, as well as after an error; shown()
                // takes a reference of its own.
                if (!shown->alive.expired() && *shown->alive.lock()) {
                    shown->permissions->shown(shown->notification, server_id);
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

void Permissions::shown(WebKitNotification* notification, guint32 id) {
    m_notifications[id] = WEBKIT_NOTIFICATION(g_object_ref(notification));
    g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed_notification), this);
}

// The page closed its notification. The map is keyed by the service's id, so the object is found
// by a walk. Returning straight after the erase matters because the iterator is no longer valid.
// When the service then reports the closing, server_closed finds no entry and does nothing.
void Permissions::notification_closed(WebKitNotification* notification) {
    for (auto it = m_notifications.begin(); it != m_notifications.end(); ++it) {
        if (it->second == notification) {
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

void Permissions::action_invoked(guint32 id, const std::string& action) {
    const auto found = m_notifications.find(id);
    if (found == m_notifications.end() || action != "default") {
        return;
    }
    // Clicking a reminder brings the window to the front, as the page would expect. The
    // service may have sent a token for that (the desktop's way to let a program take the
    // focus on the user's behalf); without one, the click itself is the user's request.
    if (auto token = m_tokens.find(id); token != m_tokens.end()) {
        gtk_window_set_startup_id(m_window, token->second.c_str());
        m_tokens.erase(token);
    }
    gtk_window_present(m_window);
    // Null as long as the window has not been realized; there is then nothing to focus.
    if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window))) {
        // Now, not at the time of the last input the window saw: that is older than whatever
        // took the focus since, and the display would refuse it.
        gdk_window_focus(window, GDK_CURRENT_TIME);
    }
    webkit_notification_clicked(found->second);
}

// Keeps the token until action_invoked uses it or server_closed drops it. It has to arrive before
// the click to have an effect, and tokens for ids not tracked here are ignored.
void Permissions::activation_token(guint32 id, const std::string& token) {
    if (m_notifications.contains(id)) {
        m_tokens[id] = token;
    }
}

// The service has already closed it, so no CloseNotification is sent back. The closed handler is
// disconnected before the reference goes, since the page may still hold the object and close it
// later.
void Permissions::server_closed(guint32 id) {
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
