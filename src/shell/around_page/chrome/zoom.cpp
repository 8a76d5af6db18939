/*
 * Keeps the zoom level of one origin and applies it to the web view. The constructor loads the
 * stored levels and sets the view's level; after that the zoom methods and Ctrl with the wheel all
 * go through apply(), which clamps, updates the view and saves. Steps are reckoned from m_level,
 * not from the view, so the two must change together.
 */
#include "shell/around_page/chrome/zoom.h"

#include <cmath>

#include "shell/core/guarded.h"
#include "shell/platform/state_file.h"

namespace korvalun::shell {
namespace {

Zoom* zoom_of(gpointer data) {
    return static_cast<Zoom*>(data);
}

// TRUE ends the signal's handling, so the view does not scroll as well as zoom.
gboolean on_scroll_event(GtkWidget* /*widget*/, GdkEventScroll* event, gpointer data) noexcept {
    bool handled = false;
    guarded("zooming with the wheel", [&] { handled = zoom_of(data)->on_scroll(*event); });
    return handled ? TRUE : FALSE;
}

}  // namespace

Zoom::Zoom(WebKitWebView* view, std::optional<std::string> file, std::string origin)
    : m_view(view), m_file(std::move(file)), m_origin(std::move(origin)) {
    // Before the webview's own handler, which would scroll the page.
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll_event), this);

    if (m_file) {
        const StateFile kept = read_state_file(*m_file);
        if (kept.status == StateFile::Status::read) {
            m_store = ZoomStore::parse(kept.text);
        } else if (kept.status == StateFile::Status::damaged) {
            say_state_file_unusable(
                *m_file, kept.problem,
                kept.kept_as.empty() ? std::nullopt : std::optional<std::string>(kept.kept_as),
                "every page is shown at its usual size", "zoom levels set now may not be kept");
        }
    }
    m_level = m_store.level(m_origin);
    // Set before the first page loads: it lays itself out once, at the kept level.
    webkit_web_view_set_zoom_level(m_view, m_level);
}

Zoom::~Zoom() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void Zoom::zoom_in() {
    // The qualifier is needed: inside the class, plain zoom_in would find this method, not the
    // free function that works out the next level.
    apply(shell::zoom_in(m_level));
}

void Zoom::zoom_out() {
    apply(shell::zoom_out(m_level));
}

void Zoom::reset() {
    apply(1.0);
}

// Does not go through apply(), which would remember a level for the origin again and write the
// file.
void Zoom::on_forgetting() {
    m_store = ZoomStore{};
    m_smooth = 0.0;
    if (std::abs(m_level - 1.0) >= 1e-9) {
        m_level = 1.0;
        webkit_web_view_set_zoom_level(m_view, m_level);
    }
}

int Zoom::percent() const {
    return zoom_percent(m_level);
}

bool Zoom::on_scroll(const GdkEventScroll& event) {
    // The mask drops Caps Lock and Num Lock, so they do not get in the way, while Ctrl+Shift with
    // the wheel is left to the page.
    const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    if (modifiers != GDK_CONTROL_MASK) {
        return false;
    }
    switch (event.direction) {
        case GDK_SCROLL_UP:
            zoom_in();
            return true;
        case GDK_SCROLL_DOWN:
            zoom_out();
            return true;
        case GDK_SCROLL_SMOOTH:
            // Up is negative, as a page scrolls.
            m_smooth += event.delta_y;
            // Touchpads send fractions of a step, which add up here. Three events of -0.4 reach
            // -1.2: one zoom in, with -0.2 carried over. A single 2.5 zooms out twice and leaves
            // 0.5.
            while (m_smooth <= -1.0) {
                m_smooth += 1.0;
                zoom_in();
            }
            while (m_smooth >= 1.0) {
                m_smooth -= 1.0;
                zoom_out();
            }
            // Handled even when no whole step was reached, or the page would scroll between steps.
            return true;
        default:
            // A sideways turn is the page's, Ctrl or not.
            return false;
    }
}

void Zoom::apply(double level) {
    const double next = clamp_zoom(level);
    // At either end of the range the clamped level equals the present one, so further turns
    // neither touch the view nor write the file.
    if (std::abs(next - m_level) < 1e-9) {
        return;
    }
    m_level = next;
    webkit_web_view_set_zoom_level(m_view, m_level);
    if (m_file) {
        m_store.remember(m_origin, m_level);
        save_state_file(*m_file, m_store.serialize());
    }
}

}  // namespace korvalun::shell
