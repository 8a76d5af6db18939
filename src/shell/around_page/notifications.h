#pragma once

// Notifications the user allowed go to the desktop's notification service under the
// program's name and icon; clicking one brings the window to the front.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

namespace korvalun::shell {

class Notifications {
  public:
    Notifications(GtkApplication* app, GtkWindow* window, WebKitWebView* view);
    ~Notifications();
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    void show(WebKitNotification* notification);
    void notification_closed(WebKitNotification* notification);
    void action_invoked(guint32 id, const std::string& action);
    void activation_token(guint32 id, const std::string& token);
    void server_closed(guint32 id);
    void shown(WebKitNotification* notification, guint32 id);

  private:
    GtkApplication* m_app;
    GtkWindow* m_window;
    WebKitWebView* m_view;
    GDBusConnection* m_bus = nullptr;
    guint m_bus_subscription = 0;
    std::map<guint32, WebKitNotification*> m_notifications;  // by the service's id, referenced
    std::map<guint32, std::string> m_tokens;  // activation tokens the service sent, by id
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
