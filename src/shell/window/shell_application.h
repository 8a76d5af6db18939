#pragma once

// Internal to the shell: the toolkit-side application behind Application, which makes the
// window and answers for what every window shares (the command table, the access check).
#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/bridge/script_message.h"
#include "shell/platform/color_scheme_watch.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/shell.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell {

class ShellWindow;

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
