#pragma once

// What the window adds around the page, which the page itself cannot do: its own page for a
// load that failed (with retries), a thin progress line, the downloads and their bar, and the
// keys and mouse buttons for reload, back and forward. Internal to the shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/download_names.h"
#include "shell/gobject_ptr.h"
#include "shell/retry_pause.h"
#include "url/url.h"

namespace korvalun::shell {

// A failed main-frame load, the page of our own for it, and the automatic tries.
class LoadGuard {
  public:
    // overlay holds the webview; the failure page and the progress line go over it. home is
    // the window's start address: only addresses of its origin are ever tried again.
    LoadGuard(WebKitWebView* view, GtkOverlay* overlay, url::Url home);
    ~LoadGuard();
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

    // Reload as the user asks for it (F5, the "Try again" button): a failed address is
    // tried again at once, otherwise the page is reloaded.
    void reload();
    void web_process_gone(WebKitWebProcessTerminationReason reason);

    // Signal entry points.
    bool on_load_failed(const char* uri, const GError* error);
    bool on_tls_failed(const char* uri);
    void on_load_changed(WebKitLoadEvent event);
    void on_progress();
    void on_network_changed(bool available);

    enum class Kind {
        offline,
        name_not_found,
        refused,
        reset,
        proxy,
        timed_out,
        server_error,
        unreadable,
        certificate,
        process_gone,
        other,
    };

  private:
    void show(Kind kind, const std::string& uri, const std::string& detail = {});
    void build_page();
    void watch_network();
    void hide();
    void schedule_retry();
    void cancel_retry();
    void retry_now();
    void start_watchdog();
    void stop_watchdog();
    [[nodiscard]] bool may_retry(const std::string& uri) const;
    static gboolean on_retry_timer(gpointer self) noexcept;
    static gboolean on_watchdog(gpointer self) noexcept;

    WebKitWebView* m_view;  // a weak pointer: nulled when the webview goes
    url::Url m_home;
    GtkOverlay* m_overlay;
    // The failure page and the network watch are made at the first failure: most sessions
    // never see one, and the page's widgets cost start-up time and memory in every window.
    GtkWidget* m_page = nullptr;
    GtkLabel* m_heading = nullptr;
    GtkLabel* m_body = nullptr;
    GtkButton* m_try_again = nullptr;
    GtkProgressBar* m_progress = nullptr;
    GNetworkMonitor* m_monitor = nullptr;

    bool m_showing = false;
    Kind m_kind = Kind::other;
    std::string m_failed_uri;  // what a retry loads
    RetryPause m_pause;
    guint m_retry_source = 0;
    guint m_watchdog_source = 0;
    bool m_timed_out = false;        // the watchdog stopped the load: its cancel is a time-out
    bool m_retry_in_flight = false;  // an automatic or user retry is loading
    gint64 m_last_crash_us = 0;
};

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

    void on_started(WebKitDownload* download);
    bool on_decide_destination(WebKitDownload* download, const char* suggested);
    void on_failed(WebKitDownload* download, const GError* error);
    void on_finished(WebKitDownload* download);
    void open_file();
    void show_in_folder();
    void dismiss();

  private:
    void say(const std::string& text, bool with_file_actions);
    // Runs action on the last saved file on the blocking pool; a failure shows in the bar.
    void on_desktop(const char* verb, Result<void> (*action)(const std::string& path));

    WebKitWebView* m_view;        // weak
    WebKitWebContext* m_context;  // weak
    GtkWidget* m_bar = nullptr;
    GtkLabel* m_text = nullptr;
    GtkWidget* m_open = nullptr;
    GtkWidget* m_reveal = nullptr;
    std::string m_last_path;  // the file the bar's buttons act on
    std::vector<GObjectPtr<WebKitDownload>> m_active;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The whole of it, as the window holds it.
class PageChrome {
  public:
    PageChrome(GtkApplication* app, GtkWindow* window, GtkBox* box, WebKitWebView* view,
               url::Url home);
    ~PageChrome();
    PageChrome(const PageChrome&) = delete;
    PageChrome& operator=(const PageChrome&) = delete;

    [[nodiscard]] bool decide_response(WebKitPolicyDecision* decision);
    // A data: link the user clicked: let it through, so that a link with a download
    // attribute is saved; its answer is never shown (see Downloads::decide_response).
    [[nodiscard]] static bool is_data_download(const url::Url& target,
                                               WebKitNavigationAction* action);
    void web_process_gone(WebKitWebProcessTerminationReason reason);

    [[nodiscard]] LoadGuard& load() { return *m_load; }

  private:
    GtkWindow* m_window;  // weak
    std::unique_ptr<LoadGuard> m_load;
    std::unique_ptr<Downloads> m_downloads;
};

// Reload, back and forward on the keys and mouse buttons users know, and a right-click menu
// without the entries that would open a second window.
void install_navigation_keys(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                             LoadGuard& load);

// Where downloads go: the user's download folder, made if missing.
[[nodiscard]] Result<std::string> download_folder();

}  // namespace korvalun::shell
