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

#include "shell/close_guard.h"
#include "shell/find_bar.h"
#include "shell/gobject_ptr.h"
#include "shell/permissions.h"
#include "shell/shell.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell {

class ShellApplication;
class PageChrome;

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

    [[nodiscard]] GtkWindow* gtk_window() const { return m_window; }
    [[nodiscard]] WebKitWebView* webview() const { return m_webview; }
    [[nodiscard]] GtkBox* vbox() const { return m_vbox; }
    [[nodiscard]] ShellApplication& app() const { return m_app; }
    // What the document shown in the webview holds; emptied when a new one is committed.
    [[nodiscard]] stdapi::WebviewState& page() { return m_page; }
    void present() const;

    // Signal entry points; public so the C trampolines can reach them.
    void handle_title_changed();
    [[nodiscard]] bool handle_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void handle_create(WebKitNavigationAction* action);
    void handle_web_process_terminated(WebKitWebProcessTerminationReason reason);
    void handle_load_changed(WebKitLoadEvent event);
    // Answers every message exactly once, with a plain text for every refusal.
    void handle_script_message(JSCValue* value, WebKitScriptMessageReply* reply) noexcept;
    void handle_destroyed();

  private:
    [[nodiscard]] Result<void> configure_session();
    // Tells the engine's network process of the test build's own certificate, if any.
    [[nodiscard]] Result<void> trust_test_certificate();
    void install_scripts();
    void apply_entry();
    // Decodes and checks one message and hands it to the handler of its command.
    void dispatch(JSCValue* value, Call call);

    ShellApplication& m_app;
    WindowEntry m_entry;
    std::vector<std::string> m_scripts;
    TitleHandler m_on_title;
    NavigationHandler m_on_navigation;
    NewWindowHandler m_on_new_window;

    GtkWindow* m_window = nullptr;  // owned by the toolkit once shown
    GtkBox* m_vbox = nullptr;
    WebKitWebView* m_webview = nullptr;
    GObjectPtr<WebKitUserContentManager> m_content;
    GObjectPtr<WebKitWebContext> m_web_context;
    std::unique_ptr<PageChrome> m_chrome;  // failure page, progress, downloads, keys
    stdapi::WebviewState m_page;
    gint64 m_last_crash_us = 0;
    std::unique_ptr<CloseGuard> m_close_guard;
    std::unique_ptr<FindBar> m_find_bar;
    std::unique_ptr<Permissions> m_permissions;
    std::optional<std::string> m_data_dir;  // where web data is kept on disk, if anywhere
    // The webview's address as last parsed: every bridge call checks the current address,
    // which changes far less often than pages call.
    mutable std::string m_url_text;
    mutable std::optional<url::Url> m_url;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class ShellApplication final : public Application {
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
    [[nodiscard]] const std::string& bridge_key() const { return m_bridge_key; }
    // The row of the command table with exactly this name, or null: one look-up.
    [[nodiscard]] const CommandRow* find_command(std::string_view name) const;
    [[nodiscard]] std::vector<ShellWindow*> windows() const;
    // The access decision, under the shell's own lock.
    [[nodiscard]] bool access_allowed(const AccessRequest& request) const;

    void handle_activate();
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
    // The standard rows and the program's own, by name.
    std::unordered_map<std::string_view, const CommandRow*> m_commands;
};

// Sends a text as the reply to a message (interface thread only); js may be null.
void send_reply_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text);
// "Command {name} not found", for a granted command that has no handler here.
[[nodiscard]] std::string not_found_text(std::string_view command);

}  // namespace korvalun::shell
