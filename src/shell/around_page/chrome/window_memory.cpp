/*
 * Follows one window's size and its maximised and full-screen flags, and writes them as a record
 * when save() is called. The constructor reads the old record before it connects any signal, and
 * restore() then seeds the size and asks the toolkit for the kept states. From there the configure
 * and window-state signals keep m_now up to date through on_configure() and on_state(). These two
 * work as a pair: m_now.size is meant to be the size the window returns to, so they have to cope
 * with the size and the state arriving in either order.
 */
#include "shell/around_page/chrome/window_memory.h"

#include "shell/core/guarded.h"
#include "shell/platform/state_file.h"

namespace korvalun::shell {
namespace {

// States in which the current size is not taken as the one to go back to. Tiled and iconified
// count here too, although on_state() records only maximised and full screen.
constexpr auto not_normal =
    static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_ICONIFIED);

WindowMemory* memory_of(gpointer data) {
    return static_cast<WindowMemory*>(data);
}

gboolean on_configure_event(GtkWidget* /*widget*/, GdkEventConfigure* /*event*/,
                            gpointer data) noexcept {
    guarded("following the window's size", [&] { memory_of(data)->on_configure(); });
    return FALSE;  // the toolkit's own handling goes on
}

gboolean on_window_state_event(GtkWidget* /*widget*/, GdkEventWindowState* event,
                               gpointer data) noexcept {
    guarded("following the window's state",
            [&] { memory_of(data)->on_state(event->changed_mask, event->new_window_state); });
    return FALSE;
}

}  // namespace

WindowMemory::WindowMemory(GtkWindow* window, std::optional<std::string> file)
    : m_window(window), m_file(std::move(file)) {
    if (m_file) {
        const StateFile kept = read_state_file(*m_file);
        constexpr std::string_view follows = "the window opens at its usual size";
        constexpr std::string_view follows_left = "its size now may not be kept";
        if (kept.status == StateFile::Status::read) {
            m_kept = parse_window_state(kept.text);
            if (!m_kept) {
                // Read but not a record of ours: kept aside, as a file that could not be read.
                say_state_file_unusable(*m_file, "not a window record of KorvaLUN",
                                        set_aside_damaged(*m_file), follows, follows_left);
            }
        } else if (kept.status == StateFile::Status::damaged) {
            say_state_file_unusable(
                *m_file, kept.problem,
                kept.kept_as.empty() ? std::nullopt : std::optional<std::string>(kept.kept_as),
                follows, follows_left);
        }
    }
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure_event), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state_event), this);
}

WindowMemory::~WindowMemory() {
    g_signal_handlers_disconnect_by_data(m_window, this);
}

// The kept flags are only requested here, not copied: m_now gets them in on_state(), when the
// window reports the change.
void WindowMemory::restore(Size size) {
    // What is kept if the window closes before the toolkit tells its size.
    m_now.size = size;
    if (!m_kept) {
        return;
    }
    if (m_kept->maximized) {
        gtk_window_maximize(m_window);
    }
    if (m_kept->fullscreen) {
        gtk_window_fullscreen(m_window);
    }
}

void WindowMemory::on_configure() {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (window != nullptr && (gdk_window_get_state(window) & not_normal) != 0) {
        return;  // the size to keep is the one the window goes back to
    }
    Size size;
    gtk_window_get_size(m_window, &size.width, &size.height);
    // Configure events also come for plain moves. Without the comparison a move would copy the
    // current size into m_before, and the earlier size on_state() may need would be lost.
    if (size.width > 0 && size.height > 0 && size != m_now.size) {
        m_before = m_now.size;
        m_now.size = size;
    }
}

void WindowMemory::on_state(GdkWindowState changed, GdkWindowState now) {
    // Taken before the flags change below. Going from maximised straight to full screen is not a
    // departure from normal, so the size to return to stays as it is.
    const bool was_normal = !m_now.maximized && !m_now.fullscreen;
    if ((changed & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
        m_now.maximized = (now & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    }
    if ((changed & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        m_now.fullscreen = (now & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    if (was_normal && (m_now.maximized || m_now.fullscreen) && m_before.width > 0) {
        // If the new, larger size came in first, it is not the one to go back to.
        Size size;
        gtk_window_get_size(m_window, &size.width, &size.height);
        // Say 900x600 grows to 1920x1080 and the size is told first: m_before is 900x600 and
        // m_now.size 1920x1080. When the maximised state follows, the window's size equals
        // m_now.size, so 900x600 is put back.
        if (size == m_now.size) {
            m_now.size = m_before;
        }
    }
}

void WindowMemory::on_forgetting() {
    // With no path left, save() returns early, although the signals go on updating m_now.
    m_file.reset();
    m_kept.reset();
}

void WindowMemory::save() const {
    if (!m_file || m_now.size.width <= 0 || m_now.size.height <= 0) {
        return;
    }
    save_state_file(*m_file, serialize_window_state(m_now));
}

}  // namespace korvalun::shell
