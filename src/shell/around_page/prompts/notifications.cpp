/*
 * Passes the page's notifications to the desktop's notification service over the session bus and
 * brings clicks back to the page. A notification gets a key in show(), is paced, then goes through
 * send() to the service, whose answer reaches shown() and ties the service's id to the key. Until
 * it is settled whether the service reads markup, keys wait in m_held. Bus signals lead from an id
 * through m_shown to the page's notification, once their sender matches m_service. While the
 * object lives, release() is what keeps m_pages, m_ids, m_shown and m_tokens in step.
 */
#include "shell/around_page/prompts/notifications.h"

#include <algorithm>

#include "shell/core/guarded.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";
constexpr const char* notify_name = "org.freedesktop.Notifications";
constexpr const char* notify_path = "/org/freedesktop/Notifications";

// What a notification says while nobody should see what it is about.
namespace text {
constexpr const char* discreet_summary = "KorvaLUN";
constexpr const char* discreet_body = "New notification";
constexpr const char* open = N_("Open");
}  // namespace text

Notifications* self_of(gpointer data) {
    return static_cast<Notifications*>(data);
}

// Time for the pacing, from a clock that a change of the wall time does not move. The division
// drops the rest: 2,500,999 microseconds give 2500.
std::int64_t now_ms() {
    return g_get_monotonic_time() / 1000;
}

gboolean on_show(WebKitWebView* /*view*/, WebKitNotification* notification,
                 gpointer self) noexcept {
    guarded("showing a notification", [&] { self_of(self)->show(notification); });
    return TRUE;
}

void on_page_closed_notification(WebKitNotification* notification, gpointer self) noexcept {
    guarded("closing a notification", [&] { self_of(self)->notification_closed(notification); });
}

// The source ends with this call; send_due() starts a new timer if something still waits.
gboolean on_timer(gpointer self) noexcept {
    guarded("showing a notification", [&] { self_of(self)->send_due(); });
    return G_SOURCE_REMOVE;
}

// Types are checked first because g_variant_get() demands a value that fits its format, while a
// sender on the bus can put other arguments into a signal of the same name. The strings read with
// &s point into parameters and are copied into a std::string by the call.
void on_bus_signal(GDBusConnection* /*bus*/, const char* sender, const char* /*path*/,
                   const char* /*interface*/, const char* name, GVariant* parameters,
                   gpointer self) noexcept {
    guarded("a notification event", [&] {
        const std::string from = sender != nullptr ? sender : "";
        if (g_strcmp0(name, "ActionInvoked") == 0 &&
            g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* action = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &action);
            self_of(self)->action_invoked(from, id, action);
        } else if (g_strcmp0(name, "ActivationToken") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* token = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &token);
            self_of(self)->activation_token(from, id, token);
        } else if (g_strcmp0(name, "NotificationClosed") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 id = 0;
            guint32 reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            self_of(self)->server_closed(from, id);
        }
    });
}

// A call to the notification service whose answer also tells which connection gave it: the
// unique name that signals about these notifications have to come from.
using Answer = std::function<void(const std::string& sender, GVariant* body)>;
struct Pending {
    std::weak_ptr<bool> alive;
    Answer answer;
};

// Sends without blocking. A value fresh from g_variant_new() is floating, and the message takes it
// over. The answer runs later from the main loop, at most once, and not at all when the owner has
// gone by then. After a failure it still runs, with an empty sender and a null body, so an answer
// that reads the body has to check it first.
void call_service(GDBusConnection* bus, const char* method, GVariant* parameters,
                  const std::shared_ptr<bool>& alive, Answer answer) {
    g_autoptr(GDBusMessage) message =
        g_dbus_message_new_method_call(notify_name, notify_path, notify_name, method);
    g_dbus_message_set_body(message, parameters);
    auto* pending = new Pending{alive, std::move(answer)};
    g_dbus_connection_send_message_with_reply(
        bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GDBusMessage) reply = g_dbus_connection_send_message_with_reply_finish(
                G_DBUS_CONNECTION(source), result, &error);
            // An error from the service is a reply too. It is moved into error and the reply
            // dropped, so that below a null reply stands for both kinds of failure.
            if (reply != nullptr && g_dbus_message_to_gerror(reply, &error) != FALSE) {
                g_clear_object(&reply);
            }
            const auto still = owned->alive.lock();
            // Checked before the answer runs, because its function may hold the this pointer of a
            // destroyed Notifications.
            if (!still || !*still) {
                return;
            }
            if (reply == nullptr) {
                log::warn(log_target, std::string("the notification service did not answer: ") +
                                          (error != nullptr ? error->message : "no reason"));
            }
            const char* sender = reply != nullptr ? g_dbus_message_get_sender(reply) : nullptr;
            GVariant* body = reply != nullptr ? g_dbus_message_get_body(reply) : nullptr;
            guarded("a notification service's answer",
                    [&] { owned->answer(sender != nullptr ? sender : "", body); });
        },
        pending);
}

}  // namespace

Notifications::Notifications(GtkApplication* app, GtkWindow* window, WebKitWebView* view)
    : m_app(app), m_window(window), m_view(view) {
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
    m_bus = g_application_get_dbus_connection(G_APPLICATION(app));
    if (m_bus != nullptr) {
        g_object_ref(m_bus);
        // From any sender: the bus routes by the well-known name only at the time a signal is
        // sent, so each signal's sender is checked against the service that answered us.
        m_bus_subscription = g_dbus_connection_signal_subscribe(
            m_bus, nullptr, notify_name, nullptr, notify_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            on_bus_signal, this, nullptr);
    }
}

// The alive flag falls first, so that answers still on their way do not touch this object. Then
// the callbacks that hold a plain pointer to it are taken away: the timer, the handlers on the
// view and the notifications, and the bus subscription. Bubbles already on the desktop stay, as no
// CloseNotification is sent here.
Notifications::~Notifications() {
    *m_alive = false;
    if (m_timer != 0) {
        g_source_remove(m_timer);
    }
    g_signal_handlers_disconnect_by_data(m_view, this);
    for (auto& [key, page] : m_pages) {
        g_signal_handlers_disconnect_by_data(page.notification, this);
        g_object_unref(page.notification);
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
    // Keys start at 1 and only grow, so the order of m_pages is the order in which the page sent
    // them; shown() relies on that to find later ones.
    const std::uint64_t key = ++m_next_key;
    const char* tag = webkit_notification_get_tag(notification);
    Page& page = m_pages[key];
    page.notification = WEBKIT_NOTIFICATION(g_object_ref(notification));
    page.tag = tag != nullptr ? tag : "";
    g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed_notification), this);
    const auto offer = m_pace.offer(key, page.tag, now_ms());
    if (offer.replaced) {
        release(*offer.replaced);
    }
    switch (offer.verdict) {
        case NotificationPace::Verdict::show:
            send(key);
            break;
        case NotificationPace::Verdict::wait:
            schedule();
            break;
        case NotificationPace::Verdict::drop:
            log::warn(log_target, "the page sent more notifications than are shown: one dropped");
            release(key);
            break;
    }
}

// Keeps at most one timer, and starts none when the pace reports no wait. The lower bound of 1
// also protects the cast: -5 as a guint would be 4294967291 ms, more than 49 days.
void Notifications::schedule() {
    if (m_timer != 0) {
        return;
    }
    if (const auto wait = m_pace.wait_ms(now_ms())) {
        m_timer =
            g_timeout_add(static_cast<guint>(std::max<std::int64_t>(*wait, 1)), on_timer, this);
    }
}

void Notifications::send_due() {
    // The timer that called here is spent. If its id stayed, schedule() would not start another
    // and the destructor would try to remove a source that is gone.
    m_timer = 0;
    for (const std::uint64_t key : m_pace.take_due(now_ms())) {
        send(key);
    }
    schedule();
}

// Several keys may be held while the question is out; the asked state makes it go out once. A
// failed call reaches capabilities() as well, so the held keys are not stuck.
void Notifications::ask_capabilities() {
    if (m_markup == Markup::asked) {
        return;
    }
    m_markup = Markup::asked;
    call_service(m_bus, "GetCapabilities", nullptr, m_alive,
                 [this](const std::string& sender, GVariant* body) {
                     bool markup = true;  // unknown: escaped, which no service misreads
                     if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(as)"))) {
                         g_autofree const char** caps = nullptr;
                         g_variant_get(body, "(^a&s)", &caps);
                         markup = caps != nullptr && g_strv_contains(caps, "body-markup");
                     }
                     capabilities(sender, markup);
                 });
}

// m_markup is settled before the held keys go out, or send() would put them back into m_held. An
// empty service, from a failed call, leaves m_service as it was; the answer to a Notify can still
// set it in shown().
void Notifications::capabilities(const std::string& service, bool markup) {
    m_markup = markup ? Markup::yes : Markup::no;
    if (!service.empty() && service != m_service) {
        m_service = service;
    }
    std::vector<std::uint64_t> held;
    held.swap(m_held);
    for (const std::uint64_t key : held) {
        send(key);
    }
}

void Notifications::send(std::uint64_t key) {
    const auto found = m_pages.find(key);
    if (found == m_pages.end()) {
        return;  // the page closed it meanwhile
    }
    if (m_markup == Markup::unknown || m_markup == Markup::asked) {
        m_held.push_back(key);
        ask_capabilities();
        return;
    }
    const Page& page = found->second;
    std::string summary = text::discreet_summary;
    std::string body = text::discreet_body;
    if (!m_discreet || !m_discreet()) {
        const char* title = webkit_notification_get_title(page.notification);
        const char* said = webkit_notification_get_body(page.notification);
        summary = title != nullptr ? title : "";
        body = said != nullptr ? said : "";
        // Only the body is escaped, and only here: a & b goes out as a &amp; b and is shown as the
        // page wrote it.
        if (m_markup == Markup::yes) {
            // A service that reads markup would follow the page's links and images (files of
            // this computer too) and take its sizes: the page's text is only text.
            g_autofree char* escaped = g_markup_escape_text(body.c_str(), -1);
            body = escaped;
        }
    }
    // The page's tag replaces the bubble it names, where it stands.
    guint32 replaces = 0;
    // With 0 the service makes a new bubble. Say key 3, tagged chat, stands under id 7 and key 5
    // has the same tag: replaces becomes 7, key 3 is released, and the id in the answer is tied to
    // key 5. A notification whose id is not known yet is missing from m_ids and is left to
    // shown().
    if (!page.tag.empty()) {
        for (const auto& [shown_key, id] : m_ids) {
            const auto other = m_pages.find(shown_key);
            if (shown_key != key && other != m_pages.end() && other->second.tag == page.tag) {
                // Copied before release(), which erases the entry that id refers to. The loop
                // stands on that same entry, so it has to end right after.
                replaces = id;
                release(shown_key);
                break;
            }
        }
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions are a flat list of pairs, name then label. The name default stands for a click on
    // the bubble itself and is the one action_invoked() accepts.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", _(text::open));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const char* id = g_application_get_application_id(G_APPLICATION(m_app));
    if (id != nullptr) {
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(id));
    }
    // Set before the call, so that a lock arriving before the answer withdraws this one too.
    found->second.sent = true;
    const char* name = g_get_application_name();
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", name != nullptr ? name : "", replaces,
                      id != nullptr ? id : "", summary.c_str(), body.c_str(), &actions, &hints, -1);
    // The key is captured and not the page, which may be released before the answer comes; shown()
    // looks it up again.
    call_service(m_bus, "Notify", parameters, m_alive,
                 [this, key](const std::string& sender, GVariant* reply) {
                     if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(u)"))) {
                         return;
                     }
                     guint32 server_id = 0;
                     g_variant_get(reply, "(u)", &server_id);
                     shown(sender, key, server_id);
                 });
}

void Notifications::shown(const std::string& service, std::uint64_t key, guint32 id) {
    if (!service.empty() && service != m_service) {
        // Another service now: the old one's bubbles and ids are gone with it.
        std::vector<std::uint64_t> old;
        // Keys are gathered first because release() erases from the map walked here.
        for (const auto& [shown_key, old_id] : m_ids) {
            old.push_back(shown_key);
        }
        for (const std::uint64_t k : old) {
            release(k);
        }
        m_service = service;
    }
    const auto page = m_pages.find(key);
    // The page closed it before the service answered, or sent one of the same tag since
    // (which could not name this one to replace, its id not known yet): it goes.
    const bool superseded = page != m_pages.end() && !page->second.tag.empty() &&
                            std::any_of(std::next(page), m_pages.end(), [&](const auto& later) {
                                return later.second.tag == page->second.tag;
                            });
    if (page == m_pages.end() || superseded) {
        call_service(m_bus, "CloseNotification", g_variant_new("(u)", id), m_alive,
                     [](const std::string&, GVariant*) {});
        release(key);
        return;
    }
    // Both directions are written together, as release() goes from the key to the id to clear
    // m_shown and m_tokens. An id reused for a replacement leads to the new key from here on.
    m_shown[id] = key;
    m_ids[key] = id;
}

// Forgets a notification on our side only; the service is not told. A key already released does
// nothing. It is taken by value because callers pass it from the very entries erased here.
void Notifications::release(std::uint64_t key) {
    const auto found = m_pages.find(key);
    if (found != m_pages.end()) {
        g_signal_handlers_disconnect_by_data(found->second.notification, this);
        g_object_unref(found->second.notification);
        m_pages.erase(found);
    }
    if (const auto id = m_ids.find(key); id != m_ids.end()) {
        m_shown.erase(id->second);
        m_tokens.erase(id->second);
        m_ids.erase(id);
    }
}

// Returns right after withdraw(), which erases the entry the loop stands on.
void Notifications::notification_closed(WebKitNotification* notification) {
    for (auto& [key, page] : m_pages) {
        if (page.notification != notification) {
            continue;
        }
        withdraw(key);
        return;
    }
}

// The bubble can be closed here only if its id is known. For one sent but not yet answered, the
// entry missing from m_pages makes shown() close it later.
void Notifications::withdraw(std::uint64_t key) {
    if (const auto id = m_ids.find(key); id != m_ids.end()) {
        call_service(m_bus, "CloseNotification", g_variant_new("(u)", id->second), m_alive,
                     [](const std::string&, GVariant*) {});
    }
    (void)m_pace.withdraw(key);
    std::erase(m_held, key);
    release(key);
}

void Notifications::on_forgetting() {
    std::vector<std::uint64_t> keys;
    for (const auto& [key, page] : m_pages) {
        keys.push_back(key);
    }
    for (const std::uint64_t key : keys) {
        withdraw(key);
    }
}

// Those not sent yet, waiting for the pace or in m_held, are kept; send() asks whether to be
// discreet when their turn comes.
void Notifications::on_lock_changed(bool locked) {
    if (!locked) {
        return;
    }
    // Also those the service has not answered for yet: its answer then finds nothing of
    // ours, and the bubble is closed as soon as its id is known.
    std::vector<std::uint64_t> sent;
    for (const auto& [key, page] : m_pages) {
        if (page.sent) {
            sent.push_back(key);
        }
    }
    for (const std::uint64_t key : sent) {
        withdraw(key);
    }
}

// Until a service has answered, m_service is empty and every signal is refused, even one with an
// empty sender.
bool Notifications::from_service(const std::string& sender) const {
    return !m_service.empty() && sender == m_service;
}

// Leads from the service's id to the page's notification; an unknown id or another action does
// nothing. A click does not release the record, so the bubble's later closing still finds it.
void Notifications::action_invoked(const std::string& sender, guint32 id,
                                   const std::string& action) {
    if (!from_service(sender)) {
        return;  // a signal of that name from anybody else on the bus is no click
    }
    const auto shown = m_shown.find(id);
    const auto page = shown != m_shown.end() ? m_pages.find(shown->second) : m_pages.end();
    if (page == m_pages.end() || action != "default") {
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
    if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window))) {
        // Now, not at the time of the last input the window saw: that is older than whatever
        // took the focus since, and the display would refuse it.
        gdk_window_focus(window, GDK_CURRENT_TIME);
    }
    webkit_notification_clicked(page->second.notification);
}

// The token comes in a signal of its own and is kept under the id until action_invoked() uses it
// up. Tokens for ids not in m_shown are left out, since release() would not get to clear them.
void Notifications::activation_token(const std::string& sender, guint32 id,
                                     const std::string& token) {
    if (from_service(sender) && m_shown.contains(id)) {
        m_tokens[id] = token;
    }
}

// Calls release() and not withdraw(): the bubble is already gone, so there is nothing to ask the
// service to close.
void Notifications::server_closed(const std::string& sender, guint32 id) {
    if (!from_service(sender)) {
        return;
    }
    if (const auto shown = m_shown.find(id); shown != m_shown.end()) {
        release(shown->second);
    }
}

}  // namespace korvalun::shell
