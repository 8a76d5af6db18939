#include <sys/random.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "shell/core/guarded.h"
#include "shell/platform/bench_switches.h"
#include "shell/platform/environment_check.h"
#include "shell/platform/graphics_setup.h"
#include "shell/platform/privacy.h"
#include "shell/platform/startup_dialog.h"
#include "shell/platform/state_file.h"
#include "shell/platform/wayland_setup.h"
#include "shell/stdapi/std_commands.h"
#include "shell/window/shell_window.h"

namespace korvalun::shell {
namespace {

// A per-process secret that the shell's own page script holds in a closure. Frames of other
// origins can reach the message handler too, but not this key, so their calls are refused.
std::string random_key() {
    std::array<unsigned char, 24> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {
        // getrandom cannot fail on a supported kernel; GLib's generator is a sound fallback.
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(g_random_int_range(0, 256));
        }
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (const unsigned char b : bytes) {
        key += hex[b >> 4U];
        key += hex[b & 0xFU];
    }
    return key;
}

void on_activate(GApplication* /*app*/, gpointer self) noexcept {
    auto* app = static_cast<ShellApplication*>(self);
    try {
        app->handle_activate();
    } catch (...) {
        // Never a silent end with status 0: the start-up failed, and says so.
        app->stop_with(Error{"the application could not be set up"});
    }
}

// The last window is gone: the process ends here, with status 0, at once. Returning through
// the loop would let GIO wait on launches, a session bus or a web process that is going
// away, and nothing of the program needs tearing down.
void on_window_removed(GtkApplication* app, GtkWindow* /*window*/, gpointer /*self*/) noexcept {
    if (gtk_application_get_windows(app) == nullptr) {
        finish_state_writes();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }
}

}  // namespace

ShellApplication::ShellApplication(AppDescription description, Context context)
    : m_description(std::move(description)),
      m_context(std::move(context)),
      m_bridge_key(random_key()) {
    // The one command table: the standard rows, then the program's own. A program row never
    // replaces a standard one of the same name.
    for (const CommandRow& row : standard_commands()) {
        m_commands.emplace(row.name, &row);
    }
    for (const CommandRow& row : m_description.commands) {
        m_commands.emplace(row.name, &row);
    }
}

ShellApplication::~ShellApplication() {
    m_windows.clear();
}

const CommandRow* ShellApplication::find_command(std::string_view name) const {
    const auto it = m_commands.find(name);
    return it != m_commands.end() ? it->second : nullptr;
}

std::vector<stdapi::WebviewState*> ShellApplication::pages() const {
    std::vector<stdapi::WebviewState*> all;
    all.reserve(m_windows.size());
    for (const auto& w : m_windows) {
        all.push_back(&w->page());
    }
    return all;
}

bool ShellApplication::access_allowed(const AccessRequest& request) const {
    const std::scoped_lock lock(m_access_mutex);
    return allowed(m_context.access, m_context.config.front_end_location, request);
}

Result<WindowBuilder> ShellApplication::window_builder(const WindowEntry& entry) {
    if (entry.label.empty()) {
        return fail("a window needs a label");
    }
    if (entry.inner_size.width <= 0 || entry.inner_size.height <= 0) {
        return fail("window \"" + entry.label + "\" has no usable size");
    }
    return WindowBuilder(entry);
}

Result<Window*> ShellApplication::create_window(WindowBuilder builder) {
    if (window(builder.entry().label) != nullptr) {
        return fail("a window labelled \"" + builder.entry().label + "\" exists already");
    }
    auto w = std::make_unique<ShellWindow>(*this, std::move(builder));
    TRY(w->create());
    m_windows.push_back(std::move(w));
    return m_windows.back().get();
}

Window* ShellApplication::window(std::string_view label) {
    for (const auto& w : m_windows) {
        if (w->label() == label) {
            return w.get();
        }
    }
    return nullptr;
}

void ShellApplication::handle_activate() {
    if (m_set_up) {
        // A second start of the program reaches the running one: show what exists.
        for (const auto& w : m_windows) {
            w->present();
        }
        return;
    }
    m_set_up = true;
    // Keep the application alive across the setup step even if it creates nothing.
    g_application_hold(G_APPLICATION(m_app.get()));
    Result<void> result = run_setup_step(m_description.setup, *this);
    g_application_release(G_APPLICATION(m_app.get()));
    if (!result) {
        stop_with(std::move(result.error()));
    }
}

void ShellApplication::stop_with(Error error) noexcept {
    try {
        m_setup_error = std::move(error);
    } catch (...) {
        m_setup_error = Error{};
    }
    g_application_quit(G_APPLICATION(m_app.get()));
}

Result<void> ShellApplication::run() {
    const std::string& id = m_context.config.identifier;
    // Before the toolkit and the engine: they would only assert on what is checked here.
    if (auto folders = check_folders(id); !folders) {
        // Started from a menu, nobody reads standard error: with a display the user is told.
        tell_startup_failure(folders.error().message);
        return folders;
    }
    if (auto authority = check_display_authority(); !authority) {
        return authority;
    }
    apply_graphics_workarounds();
    // The X11 class and the Wayland application id both follow the identifier, so the
    // desktop entry's StartupWMClass matches what the window reports.
    g_set_prgname(id.c_str());
    redirect_library_caches(id);
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        const char* display = g_getenv("DISPLAY");
        return fail(std::string("cannot open a display (DISPLAY=") +
                    (display != nullptr ? display : "unset") +
                    "): the desktop toolkit did not start");
    }
    if (auto checked = use_wayland_socket_the_engine_reaches(); !checked) {
        return checked;
    }
    // Set once the toolkit has started, which would otherwise derive a capitalised class.
    gdk_set_program_class(id.c_str());
    keep_out_of_recent_files();
    if (!switched_off("color_scheme")) {
        m_color_scheme = std::make_unique<ColorSchemeWatch>();
    }
    const char* app_id = m_context.config.register_app_id && g_application_id_is_valid(id.c_str())
                             ? id.c_str()
                             : nullptr;
    m_app =
        GObjectPtr<GtkApplication>::adopt(gtk_application_new(app_id, G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(m_app.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(m_app.get(), "window-removed", G_CALLBACK(on_window_removed), this);
    // Arguments never change what the program does, so none are handed on.
    const int status = g_application_run(G_APPLICATION(m_app.get()), 0, nullptr);
    if (m_setup_error) {
        return std::unexpected(*m_setup_error);
    }
    if (status != 0) {
        return fail("the application's event loop ended with status " + std::to_string(status));
    }
    return {};
}

Result<void> run_setup_step(const SetupStep& step, Application& app) noexcept {
    try {
        return step ? step(app) : Result<void>{};
    } catch (const std::exception& e) {
        try {
            return fail(std::string("the setup step failed: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            return fail("the setup step failed");
        } catch (...) {
        }
    }
    return std::unexpected(Error{});
}

Result<void> run(AppDescription description, Context context) {
    // Lives until the process ends: the program exits straight after the loop, without
    // tearing down a webview whose web process may still be talking to it.
    auto* app = new ShellApplication(std::move(description), std::move(context));
    return app->run();
}

}  // namespace korvalun::shell
