#pragma once

// Permission requests of the hosted pages are the user's to answer: a small dialog names the
// feature and the host, the answer is remembered for the hosted origin, and requests from
// anything but a page of the hosted origin are denied without asking. While the window is
// locked a question waits, unseen, and is asked at the unlock; so is one that was open when
// the lock came.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/around_page/common/window_hooks.h"
#include "shell/around_page/prompts/permission_dialog.h"
#include "shell/core/lock_state.h"
#include "shell/core/permission_store.h"
#include "shell/platform/gobject_ptr.h"
#include "url/url.h"

namespace korvalun::shell {

// The answers' file in the web data folder.
inline constexpr std::string_view permissions_file_name = "permissions.json";

class Permissions final : public WindowHooks, public LockState::Waiter {
  public:
    // data_dir: the web data folder (no answers are kept without one); hosted: the start
    // address, whose origin is the only one that may be asked for; lock: the window's, which
    // outlives this.
    Permissions(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                WebKitWebContext* context, std::optional<std::string> data_dir,
                const url::Url& hosted, LockState& lock);
    ~Permissions() override;
    Permissions(const Permissions&) = delete;
    Permissions& operator=(const Permissions&) = delete;

    void handle_request(WebKitPermissionRequest* request);
    [[nodiscard]] bool handle_query(WebKitPermissionStateQuery* query);
    void initialize_notifications();
    // Every answer is forgotten, here and in the engine: the next request asks again. The
    // file is not written (it is being removed).
    void on_forgetting() override;
    // A question open at the lock goes, and waits with those that come while locked.
    void on_lock_changed(bool locked) override;
    // The questions that waited while the window was locked are asked now.
    void on_unlocked() override;

  private:
    // The one question open for a feature and every request that waits for its answer; no
    // dialog yet while the window is locked.
    struct Open {
        std::unique_ptr<PermissionDialog> dialog;
        std::vector<GObjectPtr<WebKitPermissionRequest>> requests;
    };
    [[nodiscard]] bool from_trusted_page() const;
    // A second request for a feature already asked about waits for the same answer.
    void ask(WebKitPermissionRequest* request, Feature feature);
    // nullopt: the question was closed without a choice; its requests are denied and nothing
    // is remembered.
    void settle(Feature feature, std::optional<Answer> answer);
    void show_question(Feature feature, Open& open);
    // Reads the answers kept at path; a file that cannot be used is kept aside and the window
    // starts without answers. False when something is there that could not be moved aside.
    [[nodiscard]] bool load(const std::string& path);
    void save() const;

    GtkApplication* m_app;
    GtkWindow* m_window;
    WebKitWebView* m_view;
    WebKitWebContext* m_context;
    std::optional<std::string> m_file;  // none: answers are not kept (no folder, or a stuck file)
    url::Url m_hosted;
    std::string m_origin;  // the hosted origin, serialized as the engine does: the store's key
    std::string m_host;
    PermissionStore m_store;
    std::map<Feature, Open> m_open;
    LockState& m_lock;
};

}  // namespace korvalun::shell
