#pragma once

// Internal to the shell: the toolkit-side window behind Window, which makes, owns, wires and
// releases everything around its webview.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/around_page/chrome/about_dialog.h"
#include "shell/around_page/chrome/close_guard.h"
#include "shell/around_page/chrome/disk_bar.h"
#include "shell/around_page/chrome/find_bar.h"
#include "shell/around_page/chrome/full_screen.h"
#include "shell/around_page/chrome/header_bar.h"
#include "shell/around_page/chrome/hidden_hint.h"
#include "shell/around_page/chrome/page_keys.h"
#include "shell/around_page/chrome/primary_menu.h"
#include "shell/around_page/chrome/shortcuts_window.h"
#include "shell/around_page/chrome/spelling.h"
#include "shell/around_page/chrome/window_memory.h"
#include "shell/around_page/chrome/zoom.h"
#include "shell/around_page/common/window_hooks.h"
#include "shell/around_page/downloads/downloads.h"
#include "shell/around_page/input/context_menu.h"
#include "shell/around_page/input/dialog_gate.h"
#include "shell/around_page/input/file_drop.h"
#include "shell/around_page/input/input_watch.h"
#include "shell/around_page/input/side_buttons.h"
#include "shell/around_page/lock/forget_device.h"
#include "shell/around_page/lock/kept_lock.h"
#include "shell/around_page/lock/lock_screen.h"
#include "shell/around_page/lock/out_of_reach.h"
#include "shell/around_page/lock/preferences.h"
#include "shell/around_page/lock/public_session.h"
#include "shell/around_page/lock/quick_hide.h"
#include "shell/around_page/page_load/hang_bar.h"
#include "shell/around_page/page_load/load_guard.h"
#include "shell/around_page/prompts/http_auth.h"
#include "shell/around_page/prompts/notifications.h"
#include "shell/around_page/prompts/permissions.h"
#include "shell/around_page/prompts/resubmit_question.h"
#include "shell/bridge/call_line.h"
#include "shell/core/lock_state.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/network_process.h"
#include "shell/shell.h"
#include "shell/stdapi/state.h"
#include "shell/window/components.h"
#include "shell/window/shell_application.h"

namespace korvalun::shell {

// The bridge's page state as a component: on a new document, what the old one held
// (listeners, resources, the menus it shows) goes.
class PageStateReset final : public WindowHooks {
  public:
    PageStateReset(stdapi::WebviewState& page, CallLine& calls) : m_page(page), m_calls(calls) {}
    void on_committed() override;

  private:
    stdapi::WebviewState& m_page;
    CallLine& m_calls;
};

// The watch on the engine's network process as a component: by the time a load commits the
// engine has a network process; after a reload that brought a new one, this finds that one.
class NetworkProcessLook final : public WindowHooks {
  public:
    explicit NetworkProcessLook(std::function<void()> on_ended) : m_watch(std::move(on_ended)) {}
    void on_committed() override { m_watch.look(); }
    void on_finished() override { m_watch.look(); }

  private:
    NetworkProcessWatch m_watch;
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
    friend struct WindowActions;

    // Everything the window made around its webview goes here: the components in the
    // reverse order they were made in, then the engine's objects.
    void release();
    // The page: its webview with what it runs, and the components around it, after the
    // window's own (see Components), in the one order of make_components().
    [[nodiscard]] Result<void> make_page();
    void make_components(GtkOverlay* overlay);
    [[nodiscard]] Result<void> configure_session();
    // Tells the engine's network process of the test build's own certificate, if any.
    [[nodiscard]] Result<void> trust_test_certificate();
    void install_scripts();
    void apply_entry();
    // Where the state file of that name is kept; nothing when the window keeps no data.
    [[nodiscard]] std::optional<std::string> state_path(std::string_view name) const;
    // The lock and "forget this device", with what they need of the window.
    void make_lock(GtkApplication* app);
    // A window that ended locked starts locked, once its actions are there to be disabled.
    void resume_kept_lock();
    void make_forget_device();
    void lock_changed(bool locked);
    [[nodiscard]] bool stop_for_forgetting();
    // Everything of the page and its session goes: the components made after the window's
    // own, the webview with its history, its content and its web context.
    void release_page();
    [[nodiscard]] WebKitWebsiteDataManager* start_fresh_session();
    void start_afresh();
    // A public computer's session: forgotten after the chosen time without input.
    void make_public_session(GtkOverlay* overlay);
    // The preferences changed: a public computer chosen now forgets this device at once.
    void public_session_chosen(const Preferences& chosen);
    // The table of actions (actions.h), installed on the application and the window.
    void install_actions();
    void remove_actions();
    // Each action that does not work while locked is disabled at the lock, enabled again at
    // the unlock.
    void set_actions_for_lock(bool locked);
    [[nodiscard]] static std::vector<MenuEntry> menu_entries();
    [[nodiscard]] static std::vector<ShortcutEntry> shortcut_entries();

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
    // This session is a public computer's: its web data lives in memory only and no state
    // file of it is written (the preferences alone are kept). Decided for each session.
    bool m_keeps_nothing = false;
    stdapi::WebviewState m_page;
    // The line the page's calls wait in while an earlier one is decoded off the interface
    // thread; shared only so that a decode can find out that the window has gone.
    std::shared_ptr<CallLine> m_calls = std::make_shared<CallLine>();
    // The window's one record of the lock: the lock sets it, and everything that behaves
    // differently while locked reads it. Outlives every component.
    LockState m_lock_state;

    // What the window does around the page, in the order make_components() makes them; the
    // list below owns that order.
    std::unique_ptr<WindowMemory> m_memory;
    std::unique_ptr<SideButtons> m_side_buttons;
    std::unique_ptr<InputWatch> m_input;
    std::unique_ptr<PageStateReset> m_page_reset;
    std::unique_ptr<LoadGuard> m_load;
    std::unique_ptr<ResubmitQuestion> m_resubmit;
    std::unique_ptr<HangBar> m_hang;
    std::unique_ptr<NetworkProcessLook> m_network;
    std::unique_ptr<DiskBar> m_disk;
    std::unique_ptr<DialogGate> m_dialog_gate;
    std::unique_ptr<ContextMenu> m_context_menu;
    std::unique_ptr<Downloads> m_downloads;
    std::unique_ptr<CloseGuard> m_close_guard;
    std::unique_ptr<FindBar> m_find_bar;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<HttpAuth> m_http_auth;
    std::unique_ptr<Notifications> m_notifications;
    std::unique_ptr<FullScreen> m_full_screen;
    std::unique_ptr<QuickHide> m_quick_hide;
    std::unique_ptr<HiddenHint> m_hidden_hint;
    std::unique_ptr<Zoom> m_zoom;
    std::unique_ptr<PageKeys> m_page_keys;
    std::unique_ptr<FileDrop> m_file_drop;
    std::unique_ptr<Spelling> m_spelling;
    std::unique_ptr<HeaderBar> m_header_bar;
    std::unique_ptr<PrimaryMenu> m_menu;
    std::unique_ptr<ShortcutsWindow> m_shortcuts;
    std::unique_ptr<OutOfReach> m_out_of_reach;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<KeptLock> m_kept_lock;
    std::unique_ptr<LockScreen> m_lock;
    std::unique_ptr<PreferencesDialog> m_preferences_dialog;
    std::unique_ptr<PublicSession> m_public;
    std::unique_ptr<ForgetDevice> m_forget;
    std::unique_ptr<AboutDialog> m_about;  // made when first shown, released first
    Components m_components;
    // How many of them are the window's own (made before the page's): the page's are released
    // and made again when the page is replaced.
    std::size_t m_window_components = 0;
    // The webview's address as last parsed: every bridge call checks the current address,
    // which changes far less often than pages call.
    mutable std::string m_url_text;
    mutable std::optional<url::Url> m_url;
};

}  // namespace korvalun::shell
