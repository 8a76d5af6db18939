#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/context.h"
#include "support/error.h"
#include "url/url.h"

// The window shell over GTK 3 and WebKitGTK 4.1. This header names no toolkit type: the
// program's own modules see plain values and handles only.
namespace korvalun::shell {

class Application;
class Window;
class ShellWindow;

// One page call that the access list let through, carried to the handler of its command.
// It is answered exactly once, from any thread (the answer reaches the page on the interface
// thread); a second answer is ignored. A call dropped without an answer still settles the
// page's promise, with a clear text.
class Call {
  public:
    // What the shell keeps of the call; opaque outside the shell.
    struct State;
    explicit Call(std::shared_ptr<State> state);
    Call(Call&&) noexcept = default;
    Call& operator=(Call&&) noexcept = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() = default;

    [[nodiscard]] const std::string& command() const;
    [[nodiscard]] const nlohmann::json& args() const;
    [[nodiscard]] const std::string& window_label() const;
    [[nodiscard]] const std::string& webview_label() const;
    // The application, or an error when the shell cannot supply it here (off the interface
    // thread, or for a call that did not come from a window).
    [[nodiscard]] Result<Application*> app() const;
    // The calling webview's current top-level address, read on the interface thread (the
    // address the call arrived from, elsewhere).
    [[nodiscard]] Result<url::Url> webview_url() const;

    void resolve(const nlohmann::json& value);
    void reject(const std::string& text);

    [[nodiscard]] State& state() const { return *m_state; }

  private:
    void answer(std::string envelope_text);
    std::shared_ptr<State> m_state;
};

// The sets of the shell's standard script API, and the program's own commands.
enum class CommandSet {
    application,
    events,
    images,
    menus,
    paths,
    resources,
    tray,
    webviews,
    windows,
    program
};

// The handler of a command: it owns the call and answers it, now or later.
using CommandHandler = void (*)(Call call);

// One row of the command table, which the page-side object, the access list's standard grant
// and the dispatch all read. A row without a handler is a command the shell names but does
// not offer here (the tray set): a granted call of it is answered "Command {name} not found".
struct CommandRow {
    std::string_view name;  // compared byte for byte, e.g. "app.name", "storage_info"
    CommandSet set;
    bool granted;  // in its set's default grant (the standard-API grant)
    CommandHandler handler;
};

using SetupStep = std::function<Result<void>(Application& app)>;

struct AppDescription {
    // The program's own commands, added to the shell's standard ones.
    std::vector<CommandRow> commands;
    SetupStep setup;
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

    [[nodiscard]] const WindowEntry& entry() const { return m_entry; }
    [[nodiscard]] const std::vector<std::string>& scripts() const { return m_scripts; }

  private:
    friend class ShellWindow;
    WindowEntry m_entry;
    std::vector<std::string> m_scripts;
    TitleHandler m_on_title;
    NavigationHandler m_on_navigation;
    NewWindowHandler m_on_new_window;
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

// Calls the setup step as the shell does once its event loop is ready. The step runs inside a
// toolkit callback, where an exception could only be dropped: it becomes the step's error.
[[nodiscard]] Result<void> run_setup_step(const SetupStep& step, Application& app) noexcept;

// Builds the application from the description and the context and runs its event loop on
// the calling thread. When the last window is closed the process ends at once with status 0,
// without waiting for blocking jobs still running. Returns an error when the toolkit cannot
// start, building fails, or the setup step fails; success only if the loop ends otherwise.
[[nodiscard]] Result<void> run(AppDescription description, Context context);

// The application's data and cache directories: the XDG data and cache homes joined with
// the identifier.
[[nodiscard]] Result<std::string> app_data_dir(std::string_view identifier);
[[nodiscard]] Result<std::string> app_cache_dir(std::string_view identifier);

}  // namespace korvalun::shell
