#pragma once

// Permission requests of the hosted pages are the user's to answer: a small dialog names the
// feature and the host, the answer is remembered for the hosted origin, and requests from
// anything but a page of the hosted origin are denied without asking. Notifications the user
// allowed go to the desktop's notification service.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/permission_store.h"

namespace korvalun::shell {

// The answers' file in the web data folder.
inline constexpr std::string_view permissions_file_name = "permissions.json";

class Permissions {
  public:
    // data_dir: the web data folder (no answers are kept without one); trusted_uri: the start
    // address, whose origin is the only one that may be asked for.
    Permissions(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                WebKitWebContext* context, std::optional<std::string> data_dir,
                const std::string& trusted_uri);
    ~Permissions();
    Permissions(const Permissions&) = delete;
    Permissions& operator=(const Permissions&) = delete;

    void handle_request(WebKitPermissionRequest* request);
    [[nodiscard]] bool handle_query(WebKitPermissionStateQuery* query);
    void initialize_notifications();
    void answer(WebKitPermissionRequest* request, Feature feature, Answer answer);
    void show(WebKitNotification* notification);
    void notification_closed(WebKitNotification* notification);
    void action_invoked(guint32 id, const std::string& action);
    void activation_token(guint32 id, const std::string& token);
    void server_closed(guint32 id);
    void shown(WebKitNotification* notification, guint32 id);

  private:
    [[nodiscard]] bool from_trusted_page() const;
    void ask(WebKitPermissionRequest* request, Feature feature);
    void save() const;

    GtkApplication* m_app;
    GtkWindow* m_window;
    WebKitWebView* m_view;
    WebKitWebContext* m_context;
    std::optional<std::string> m_file;
    std::string m_origin;  // the trusted origin, serialized as the engine does
    std::string m_host;
    PermissionStore m_store;
    GDBusConnection* m_bus = nullptr;
    guint m_bus_subscription = 0;
    std::map<guint32, WebKitNotification*> m_notifications;  // by the service's id, referenced
    std::map<guint32, std::string> m_tokens;  // activation tokens the service sent, by id
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
