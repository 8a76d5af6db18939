#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "shell/platform/gobject_ptr.h"
#include "support/error.h"
#include "url/url.h"

namespace korvalun::shell {

// Every download: its destination chosen here, never over an existing file, and a bar that
// tells the user where it went.
class Downloads {
  public:
    Downloads(WebKitWebView* view, GtkOverlay* overlay);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // The response branch of the policy decision: true when it decided (a top-level answer
    // that is not a page becomes a download), false to leave it to the engine.
    [[nodiscard]] static bool decide_response(WebKitResponsePolicyDecision* decision);
    // A data: link the user clicked: let it through, so that a link with a download
    // attribute is saved; its answer is never shown (see decide_response).
    [[nodiscard]] static bool is_data_download(const url::Url& target,
                                               WebKitNavigationAction* action);

    void on_started(WebKitDownload* download);
    bool on_decide_destination(WebKitDownload* download, const char* suggested);
    void on_failed(WebKitDownload* download, const GError* error);
    void on_finished(WebKitDownload* download);
    void open_file();
    void show_in_folder();
    void dismiss();

  private:
    // A download under way: our reference, the file we created for it, and whether it failed.
    struct Active {
        GObjectPtr<WebKitDownload> download;
        std::string path;
        bool failed = false;
    };
    [[nodiscard]] Active* active_of(WebKitDownload* download);
    void mark_failed(WebKitDownload* download);
    void say(const std::string& text, bool with_file_actions);
    // Runs action on the last saved file on the blocking pool; a failure shows in the bar.
    // `failure`: the untranslated text that says it did not work, with the file's name and why.
    void on_desktop(const char* failure, Result<void> (*action)(const std::string& path));

    WebKitWebView* m_view;        // weak
    WebKitWebContext* m_context;  // weak
    GtkWidget* m_bar = nullptr;
    GtkLabel* m_text = nullptr;
    GtkWidget* m_open = nullptr;
    GtkWidget* m_reveal = nullptr;
    std::string m_last_path;  // the file the bar's buttons act on
    std::map<WebKitDownload*, Active> m_active;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Where downloads go: the user's download folder, made if missing.
[[nodiscard]] Result<std::string> download_folder();

}  // namespace korvalun::shell
