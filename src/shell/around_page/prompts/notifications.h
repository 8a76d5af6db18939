#pragma once

// Notifications the user allowed go to the desktop's notification service under the
// program's name and icon; clicking one brings the window back to the front.
//
// What reaches the desktop is the program's to decide, not the page's: a few at a time (a
// burst waits in a short queue or is dropped, see core/notification_pace.h), a page's tag
// replaces the bubble of the same tag, the text is escaped for a service that reads markup,
// and while nobody should see the window (it is hidden, or locked) a notification says only
// that there is one; what the desktop showed before the lock is withdrawn from it at the lock.
// Clicks and closes are taken only from the service that showed it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/notification_pace.h"

namespace korvalun::shell {

class Notifications final : public WindowHooks {
  public:
    Notifications(GtkApplication* app, GtkWindow* window, WebKitWebView* view);
    ~Notifications() override;
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    // Asked before each notification goes out: true shows neither its title nor its text.
    void set_discreet(std::function<bool()> discreet) { m_discreet = std::move(discreet); }
    // Every notification of the page goes, from the desktop too, and none waits any more.
    void on_forgetting() override;
    // At the lock what the desktop shows of the page goes from it: a bubble left there would
    // go on saying what the cover hides. What waits is sent later as the lock allows.
    void on_lock_changed(bool locked) override;

    void show(WebKitNotification* notification);
    void notification_closed(WebKitNotification* notification);
    // From the bus: sender is the unique name of the connection that sent the signal.
    void action_invoked(const std::string& sender, guint32 id, const std::string& action);
    void activation_token(const std::string& sender, guint32 id, const std::string& token);
    void server_closed(const std::string& sender, guint32 id);
    // The service answered: it is `service` (a unique bus name), and reads markup or not.
    void capabilities(const std::string& service, bool markup);
    // The service showed the notification under id.
    void shown(const std::string& service, std::uint64_t key, guint32 id);
    void send_due();

  private:
    struct Page {
        WebKitNotification* notification = nullptr;  // referenced
        std::string tag;
        bool sent = false;  // handed to the service (which may not have answered yet)
    };
    void send(std::uint64_t key);
    // Off the desktop if it is there, out of the queue if it waits, and released.
    void withdraw(std::uint64_t key);
    void release(std::uint64_t key);
    void schedule();
    void ask_capabilities();
    [[nodiscard]] bool from_service(const std::string& sender) const;

    GtkApplication* m_app;
    GtkWindow* m_window;
    WebKitWebView* m_view;
    GDBusConnection* m_bus = nullptr;
    guint m_bus_subscription = 0;
    std::function<bool()> m_discreet;
    NotificationPace m_pace;
    std::uint64_t m_next_key = 0;
    std::map<std::uint64_t, Page> m_pages;     // every notification of the page we hold
    std::map<guint32, std::uint64_t> m_shown;  // the service's id -> our key
    std::map<std::uint64_t, guint32> m_ids;    // our key -> the service's id
    std::map<guint32, std::string> m_tokens;   // activation tokens the service sent, by id
    // The unique bus name of the service that answered us; signals from any other
    // connection are somebody else's, whatever they claim.
    std::string m_service;
    enum class Markup { unknown, asked, yes, no };
    Markup m_markup = Markup::unknown;
    std::vector<std::uint64_t> m_held;  // due while the service's capabilities are not known
    guint m_timer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
