#pragma once

// A failed main-frame load never shows the engine's bare text: a page of our own says what
// happened, and pages of the hosted origin are tried again by themselves. Also the thin
// progress line over the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/load_failure.h"
#include "shell/core/retry_pause.h"
#include "url/url.h"

namespace korvalun::shell {

// A failed main-frame load, the page of our own for it, and the automatic tries.
class LoadGuard final : public WindowHooks {
  public:
    // overlay holds the webview; the failure page and the progress line go over it. home is
    // the window's start address: only addresses of its origin are ever tried again.
    LoadGuard(WebKitWebView* view, GtkOverlay* overlay, url::Url home);
    ~LoadGuard() override;

    // Reload as the user asks for it (F5, the "Try again" button): a failed address is
    // tried again at once, otherwise the page is reloaded.
    void reload();

    // A main-frame navigation to uri goes ahead; sends_form when it carries a form (any
    // method but GET and HEAD). Such a load is never loaded again by itself: that would
    // either send the form once more or fetch its address without it.
    bool on_navigation_allowed(const NavigationStep& step) override;
    // The answer of a look whether the server answers again: true when it did.
    void on_probe_done(bool answered);

    void on_load_started() override;
    void on_redirected() override;
    void on_committed() override;
    void on_finished() override;
    bool on_failed(const char* uri, const GError* error) override;
    bool on_tls_failed(const char* uri) override;
    void on_web_process_ended(WebKitWebProcessTerminationReason reason) override;

    // Signal entry points.
    void on_progress();
    void on_network_changed(bool available);

  private:
    void show(FailureKind kind, const std::string& uri, const std::string& detail = {},
              bool form = false);
    // After a form that failed, the window's tries only ask whether the server answers; the
    // form's page, still in the webview under ours, then comes back.
    void look_for_server();
    void build_page();
    void watch_network();
    void hide();
    void schedule_retry();
    void cancel_retry();
    // The page's last paragraph: when and why KorvaLUN tries again by itself.
    void show_note();
    static gboolean on_tick(gpointer self) noexcept;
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
    FailureKind m_kind = FailureKind::other;
    std::string m_failed_uri;  // what a retry loads
    std::string m_body_text;   // the page's text without the note on the next try
    bool m_notes_retry = false;
    gint64 m_retry_at_us = 0;  // when the pending automatic try starts
    guint m_tick_source = 0;   // counts down to it, once a second
    RetryPause m_pause;
    guint m_retry_source = 0;
    guint m_watchdog_source = 0;
    bool m_timed_out = false;        // the watchdog stopped the load: its cancel is a time-out
    bool m_retry_in_flight = false;  // an automatic or user retry is loading
    gint64 m_last_crash_us = 0;
    std::string m_form_uri;  // where the main frame is sending a form, until it commits
    bool m_form = false;     // the failure shown is that of a form
    bool m_probing = false;  // a look at the server is under way
    // Probe answers come back after the guard may be gone; they hold a weak reference to this.
    std::shared_ptr<LoadGuard*> m_alive = std::make_shared<LoadGuard*>(this);
};

}  // namespace korvalun::shell
