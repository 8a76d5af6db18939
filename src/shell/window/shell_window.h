#pragma once

// Internal to the shell: the toolkit-side objects behind Application and Window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/around_page/chrome/about_dialog.h"
#include "shell/around_page/chrome/close_guard.h"
#include "shell/around_page/chrome/disk_bar.h"
#include "shell/around_page/downloads/downloads.h"
#include "shell/around_page/input/file_drop.h"
#include "shell/around_page/chrome/find_bar.h"
#include "shell/around_page/lock/forget_device.h"
#include "shell/around_page/chrome/full_screen.h"
#include "shell/around_page/page_load/hang_bar.h"
#include "shell/around_page/prompts/http_auth.h"
#include "shell/around_page/input/input_watch.h"
#include "shell/around_page/page_load/load_guard.h"
#include "shell/around_page/lock/lock_screen.h"
#include "shell/around_page/page_load/navigation_keys.h"
#include "shell/around_page/prompts/notifications.h"
#include "shell/around_page/chrome/page_keys.h"
#include "shell/around_page/common/page_observer.h"
#include "shell/around_page/prompts/permissions.h"
#include "shell/around_page/lock/preferences.h"
#include "shell/around_page/chrome/primary_menu.h"
#include "shell/around_page/lock/quick_hide.h"
#include "shell/around_page/prompts/resubmit_question.h"
#include "shell/around_page/chrome/window_memory.h"
#include "shell/around_page/chrome/zoom.h"
#include "shell/bridge/call_line.h"
#include "shell/bridge/script_message.h"
#include "shell/core/lock_state.h"
#include "shell/platform/color_scheme_watch.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/network_process.h"
#include "shell/shell.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell {

class ShellApplication;

// The bridge's page state as an observer of the page: on a new document, what the old one
// held (listeners, resources, the menus it shows) goes.
class PageStateReset final : public PageObserver {
  public:
    PageStateReset(stdapi::WebviewState& page, CallLine& calls) : m_page(page), m_calls(calls) {}
    void on_committed() override;

  private:
    stdapi::WebviewState& m_page;
    CallLine& m_calls;
};

// The network-process watch as an observer: by the time a load commits the engine has a
// network process; after a reload that brought a new one, this finds that one.
class NetworkProcessLook final : public PageObserver {
  public:
    explicit NetworkProcessLook(NetworkProcessWatch& watch) : m_watch(watch) {}
    void on_committed() override { m_watch.look(); }
    void on_finished() override { m_watch.look(); }

  private:
    NetworkProcessWatch& m_watch;
};

class ShellWindow final : public Window {
  public:
    ShellWindow(ShellApplication& app, WindowBuilder builder);
    ~ShellWindow() override;
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // Builds the toolkit objects and starts loading the start URL.
    [[nodiscard]] Result<void> create();

    [[nodiscard]] const std::string& label() const override { return m_entry.label; }
    [[nodiscard]] Result<void> set_title(const std::string& title) override;
    [[nodiscard]] Result<void> set_icon(const Icon& icon) override;
    [[nodiscard]] Result<url::Url> webview_url() const override;

    // What the document shown in the webview holds; emptied when a new one is committed.
    [[nodiscard]] stdapi::WebviewState& page() { return m_page; }
    void present() const;
    // About KorvaLUN over this window, its folders measured afresh.
    void show_about();

    // Signal entry points; public so the C trampolines can reach them.
    void handle_title_changed();
    [[nodiscard]] bool handle_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void handle_create(WebKitNavigationAction* action);
    void handle_web_process_terminated(WebKitWebProcessTerminationReason reason);
    void handle_load_changed(WebKitLoadEvent event);
    [[nodiscard]] bool handle_load_failed(const char* uri, const GError* error);
    [[nodiscard]] bool handle_tls_failed(const char* uri);
    void handle_responsiveness_changed();
    // True refuses the page's request for full screen.
    [[nodiscard]] bool handle_enter_fullscreen();
    void handle_leave_fullscreen();
    // Answers every message exactly once, with a plain text for every refusal.
    void handle_script_message(JSCValue* value, WebKitScriptMessageReply* reply) noexcept;
    void handle_destroyed();

  private:
    // Everything the window made around its webview goes here, in the reverse order it was
    // made in: the one place where the window's state is released.
    void release();
    // Tells every observer of the page, in the order of m_observers.
    template <typename F>
    void tell_observers(F&& tell);
    [[nodiscard]] Result<void> configure_session();
    // Tells the engine's network process of the test build's own certificate, if any.
    [[nodiscard]] Result<void> trust_test_certificate();
    void install_scripts();
    // The lock, the preferences and their menu entries.
    void create_lock(GtkApplication* app);
    void apply_entry();
    // Where the state file of that name is kept; nothing when the window keeps no data.
    [[nodiscard]] std::optional<std::string> state_path(std::string_view name) const;
    // "Forget this device": made last, over everything it stops.
    void make_forget_device();
    void stop_for_forgetting();
    void start_afresh();

    ShellApplication& m_app;
    WindowEntry m_entry;
    std::vector<std::string> m_scripts;
    TitleHandler m_on_title;
    NavigationHandler m_on_navigation;
    NewWindowHandler m_on_new_window;
    std::optional<Icon> m_icon;

    GtkWindow* m_window = nullptr;  // owned by the toolkit once shown
    GtkBox* m_vbox = nullptr;
    WebKitWebView* m_webview = nullptr;
    // Our own reference: the webview stays an object until everything that holds it is gone.
    GObjectPtr<WebKitWebView> m_webview_ref;
    GObjectPtr<WebKitUserContentManager> m_content;
    GObjectPtr<WebKitWebContext> m_web_context;
    std::optional<std::string> m_data_dir;  // where web data is kept on disk, if anywhere
    stdapi::WebviewState m_page;
    // The line the page's calls wait in while an earlier one is decoded off the interface
    // thread; shared only so that a decode can find out that the window has gone.
    std::shared_ptr<CallLine> m_calls = std::make_shared<CallLine>();
    // Whether the lock is on, for the questions the page can bring up: they wait for the
    // unlock. Outlives every component that holds it.
    LockState m_lock_state;
    // What the window does around the page, made in this order by create() and released in
    // the reverse order by release().
    std::unique_ptr<LoadGuard> m_load;
    std::unique_ptr<ResubmitQuestion> m_resubmit;
    std::unique_ptr<HangBar> m_hang;
    std::unique_ptr<Downloads> m_downloads;
    std::unique_ptr<DiskBar> m_disk;
    std::unique_ptr<NavigationKeys> m_keys;
    std::unique_ptr<InputWatch> m_input;
    std::unique_ptr<NetworkProcessWatch> m_network;
    std::unique_ptr<CloseGuard> m_close_guard;
    std::unique_ptr<FindBar> m_find_bar;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<HttpAuth> m_http_auth;
    std::unique_ptr<Notifications> m_notifications;
    std::unique_ptr<QuickHide> m_quick_hide;
    std::unique_ptr<PageStateReset> m_page_reset;
    std::unique_ptr<NetworkProcessLook> m_network_look;
    // The page's lifecycle goes to these, in this order: the record of the user's input
    // first (a new document owes nothing to the old one's presses), then the bridge's page
    // state (no call of the old document reaches the new one), then the failure page and
    // progress line, the not-responding bar, the network-process watch, and last the drop
    // of files (what was read for the old document is not given to the new one).
    std::vector<PageObserver*> m_observers;
    std::unique_ptr<Zoom> m_zoom;
    std::unique_ptr<PageKeys> m_page_keys;
    // Files dropped from outside: the page gets them, never their paths.
    std::unique_ptr<FileDrop> m_file_drop;
    // Made with the window, before its first size is set, which it decides.
    std::unique_ptr<WindowMemory> m_memory;
    std::unique_ptr<FullScreen> m_full_screen;
    std::unique_ptr<PrimaryMenu> m_menu;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<LockScreen> m_lock;
    std::unique_ptr<PreferencesDialog> m_preferences_dialog;
    std::unique_ptr<AboutDialog> m_about;  // made when first shown
    std::unique_ptr<ForgetDevice> m_forget;
    // The webview's address as last parsed: every bridge call checks the current address,
    // which changes far less often than pages call.
    mutable std::string m_url_text;
    mutable std::optional<url::Url> m_url;
};

class ShellApplication final : public Application,
                               public CommandRouter,
                               public stdapi::PageDirectory {
  public:
    ShellApplication(AppDescription description, Context context);
    ~ShellApplication() override;
    ShellApplication(const ShellApplication&) = delete;
    ShellApplication& operator=(const ShellApplication&) = delete;

    [[nodiscard]] Result<void> run();

    [[nodiscard]] const Context& context() const override { return m_context; }
    [[nodiscard]] Result<WindowBuilder> window_builder(const WindowEntry& entry) override;
    [[nodiscard]] Result<Window*> create_window(WindowBuilder builder) override;
    [[nodiscard]] Window* window(std::string_view label) override;

    [[nodiscard]] GtkApplication* gtk_app() const { return m_app.get(); }
    [[nodiscard]] const StorageFiguresSource& storage_figures() const {
        return m_description.storage_figures;
    }
    [[nodiscard]] const std::string& bridge_key() const override { return m_bridge_key; }
    // The row of the command table with exactly this name, or null: one look-up.
    [[nodiscard]] const CommandRow* find_command(std::string_view name) const override;
    // The access decision, under the shell's own lock.
    [[nodiscard]] bool access_allowed(const AccessRequest& request) const override;
    [[nodiscard]] std::vector<stdapi::WebviewState*> pages() const override;

    void handle_activate();
    void show_about();
    // Ends the event loop; run() then returns the error.
    void stop_with(Error error) noexcept;

  private:
    AppDescription m_description;
    Context m_context;
    GObjectPtr<GtkApplication> m_app;
    std::vector<std::unique_ptr<ShellWindow>> m_windows;
    std::string m_bridge_key;
    mutable std::mutex m_access_mutex;
    bool m_set_up = false;
    std::optional<Error> m_setup_error;
    // Follows the desktop's light or dark style from the toolkit's start to the end.
    std::unique_ptr<ColorSchemeWatch> m_color_scheme;
    // The standard rows and the program's own, by name.
    std::unordered_map<std::string_view, const CommandRow*> m_commands;
};

}  // namespace korvalun::shell
