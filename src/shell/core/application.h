#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/commands.h"
#include "shell/core/context.h"
#include "shell/core/storage_figures.h"
#include "support/error.h"
#include "url/url.h"

// What the program's own modules see of the application and its windows: plain values and
// abstract handles, no toolkit type. The window layer implements them.
namespace korvalun::shell {

class Application;
class Window;
class ShellWindow;

using SetupStep = std::function<Result<void>(Application& app)>;

struct AppDescription {
    // The program's own commands, added to the shell's standard ones.
    std::vector<CommandRow> commands;
    SetupStep setup;
    // The figures the About dialog shows; without it the dialog shows the folders only.
    StorageFiguresSource storage_figures;
};

// What a page asked for when it requested a new window; only values, nothing to release.
struct WindowFeatures {
    std::optional<int> x, y, width, height;
    bool toolbar_visible = true;
    bool menubar_visible = true;
    bool statusbar_visible = true;
    bool locationbar_visible = true;
    bool scrollbars_visible = true;
    bool resizable = true;
    bool fullscreen = false;
};

enum class NewWindowAnswer { allow, create, deny };

// Who started a navigation, as the shell tells from its own record of the user's input on the
// webview, which no script can write: `user` only for a real press of a button or key that
// the navigation followed at once (or a redirect of a load that such a press started), each
// press counting for one navigation; `page` for everything else (scripts, timers, frames,
// redirects of automatic loads, reloads).
enum class Initiator { user, page };

using TitleHandler = std::function<void(Window& window, const std::string& title)>;
using NavigationHandler = std::function<bool(const url::Url& target, Initiator initiator)>;
using NewWindowHandler = std::function<NewWindowAnswer(
    const url::Url& target, WindowFeatures features, Initiator initiator)>;

// The description of one window and its webview, made from a window entry.
class WindowBuilder {
  public:
    explicit WindowBuilder(WindowEntry entry) : m_entry(std::move(entry)) {}
    void set_title(std::string title) { m_entry.title = std::move(title); }
    // Runs in the top-level frame only, at document start, after the scripts added before it.
    void add_page_script(std::string source) { m_scripts.push_back(std::move(source)); }
    void on_title_changed(TitleHandler handler) { m_on_title = std::move(handler); }
    void on_navigation(NavigationHandler handler) { m_on_navigation = std::move(handler); }
    void on_new_window(NewWindowHandler handler) { m_on_new_window = std::move(handler); }
    // Worn from the moment the window is first shown: an icon set afterwards leaves the
    // desktop showing a generic one for the window's first moments.
    void set_icon(Icon icon) { m_icon = std::move(icon); }

    [[nodiscard]] const WindowEntry& entry() const { return m_entry; }
    [[nodiscard]] const std::vector<std::string>& scripts() const { return m_scripts; }
    [[nodiscard]] const std::optional<Icon>& icon() const { return m_icon; }

  private:
    friend class ShellWindow;
    WindowEntry m_entry;
    std::vector<std::string> m_scripts;
    TitleHandler m_on_title;
    NavigationHandler m_on_navigation;
    NewWindowHandler m_on_new_window;
    std::optional<Icon> m_icon;
};

class Window {
  public:
    virtual ~Window() = default;
    [[nodiscard]] virtual const std::string& label() const = 0;
    [[nodiscard]] virtual Result<void> set_title(const std::string& title) = 0;
    [[nodiscard]] virtual Result<void> set_icon(const Icon& icon) = 0;
    [[nodiscard]] virtual Result<url::Url> webview_url() const = 0;
};

class Application {
  public:
    virtual ~Application() = default;
    [[nodiscard]] virtual const Context& context() const = 0;
    [[nodiscard]] virtual Result<WindowBuilder> window_builder(const WindowEntry& entry) = 0;
    // Creates the window and its webview, which then starts loading the entry's start URL.
    [[nodiscard]] virtual Result<Window*> create_window(WindowBuilder builder) = 0;
    [[nodiscard]] virtual Window* window(std::string_view label) = 0;
};

}  // namespace korvalun::shell
