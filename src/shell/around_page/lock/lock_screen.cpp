#include "shell/around_page/lock/lock_screen.h"

#include "shell/around_page/common/users_act.h"

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// What the cover and the menu say, kept together.
constexpr const char* text_locked = N_("KorvaLUN is locked");
// The field is never on the cover, which stands where the page draws: a page can draw a copy
// of the cover, but nothing in the window's header bar above it.
constexpr const char* text_explain =
    N_("Type your login password in the bar at the top of the window to unlock.");

constexpr const char* cover_name = "lock";
constexpr const char* page_name = "page";

LockScreen* lock_of(gpointer data) {
    return static_cast<LockScreen*>(data);
}

gboolean on_event(GtkWidget* /*widget*/, GdkEvent* event, gpointer self) noexcept {
    if (is_users_act(event)) {
        lock_of(self)->input_seen();
    }
    return FALSE;
}

gboolean on_key_press(GtkWidget* /*window*/, GdkEventKey* event, gpointer self) noexcept {
    bool handled = false;
    guarded("a key on the lock", [&] { handled = lock_of(self)->key_pressed(event); });
    return handled ? TRUE : FALSE;
}

gboolean on_idle_tick(gpointer self) noexcept {
    guarded("locking the window", [&] { lock_of(self)->idle_tick(); });
    return G_SOURCE_CONTINUE;
}

const char* reason_text(SessionLockWatch::Reason reason) {
    switch (reason) {
        case SessionLockWatch::Reason::session_locked:
            return "with the desktop session";
        case SessionLockWatch::Reason::screensaver:
            return "with the screensaver";
        case SessionLockWatch::Reason::suspend:
            return "before the computer sleeps";
    }
    return "";
}

}  // namespace

LockScreen::LockScreen(GtkWindow* window, GtkWidget* view, LockState& state,
                       const PreferencesStore& preferences, std::function<void(bool)> on_locked,
                       SignInCheck check)
    : m_window(window),
      m_view(view),
      m_state(state),
      m_preferences(preferences),
      m_on_locked(std::move(on_locked)),
      m_unlock(std::make_unique<UnlockForm>(std::move(check), [this] { unlock(); })) {
    build_cover();
    // After the quick hide's own handler, which may still take the window away while it is
    // locked; before the window's accelerators, which must do nothing then.
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window, "event", G_CALLBACK(on_event), this);
    g_signal_connect(view, "event", G_CALLBACK(on_event), this);
    m_last_input_us = g_get_monotonic_time();
    m_session = std::make_unique<SessionLockWatch>(
        [this](SessionLockWatch::Reason reason) { lock(reason_text(reason)); });
    set_lock_after(m_preferences.get().lock_after);
}

LockScreen::~LockScreen() {
    m_session.reset();
    if (m_idle_source != 0) {
        g_source_remove(m_idle_source);
    }
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void LockScreen::build_cover() {
    m_page = gtk_bin_get_child(GTK_BIN(m_window));
    m_stack = GTK_STACK(gtk_stack_new());
    gtk_stack_set_transition_type(m_stack, GTK_STACK_TRANSITION_TYPE_NONE);
    if (m_page != nullptr) {
        g_object_ref(m_page);
        gtk_container_remove(GTK_CONTAINER(m_window), m_page);
        gtk_stack_add_named(m_stack, m_page, page_name);
        g_object_unref(m_page);
    }

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    GtkWidget* icon =
        gtk_image_new_from_icon_name("system-lock-screen-symbolic", GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), 64);
    GtkWidget* title = gtk_label_new(_(text_locked));
    g_autofree char* markup = g_markup_printf_escaped("<big><b>%s</b></big>", _(text_locked));
    gtk_label_set_markup(GTK_LABEL(title), markup);
    GtkWidget* explain = gtk_label_new(_(text_explain));
    for (GtkWidget* part : {icon, title, explain, m_unlock->texts()}) {
        gtk_box_pack_start(GTK_BOX(box), part, FALSE, FALSE, 0);
    }

    // An event box paints the theme's own background edge to edge: nothing of the page
    // shows through anywhere.
    m_cover = gtk_event_box_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(m_cover), "background");
    gtk_container_add(GTK_CONTAINER(m_cover), box);
    gtk_widget_show_all(m_cover);
    gtk_stack_add_named(m_stack, m_cover, cover_name);
    // A stack shows only a child that is visible: the page is, from the start, whatever the
    // window shows later; the cover is only while locked.
    if (m_page != nullptr) {
        gtk_widget_show(m_page);
    }
    gtk_stack_set_visible_child_name(m_stack, page_name);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_stack));
    gtk_widget_show(GTK_WIDGET(m_stack));
}

void LockScreen::lock(const char* why) {
    if (m_state.locked()) {
        return;
    }
    // Nothing the page shows or asks for reaches a person at the screen from here on: its
    // acts count for nothing first (the one record of the lock says so to all who ask), the
    // window's actions that do not work while locked go, then the page leaves the screen.
    // The page goes on running and may ask something meanwhile: the window's own questions
    // (a permission, a sign-in, sending a form again) wait for the unlock, and the actions
    // that could bring up anything else over the window are off.
    m_state.set_locked(true);
    m_on_locked(true);
    hide_dialogs();
    gtk_widget_set_sensitive(m_page, FALSE);
    gtk_stack_set_visible_child_name(m_stack, cover_name);
    m_unlock->locked();
    g_printerr("KorvaLUN: the window is locked %s\n", why);
}

void LockScreen::unlock() {
    m_unlock->unlocked();
    gtk_widget_set_sensitive(m_page, TRUE);
    gtk_stack_set_visible_child_name(m_stack, page_name);
    show_dialogs();
    m_on_locked(false);
    // Last: at the unlock the questions that waited are asked over the page.
    m_state.set_locked(false);
    gtk_widget_grab_focus(m_view);
    m_last_input_us = g_get_monotonic_time();
    g_printerr("KorvaLUN: the window is unlocked\n");
}

bool LockScreen::key_pressed(GdkEventKey* event) {
    if (!m_state.locked()) {
        return false;
    }
    // Straight to the password entry, past the window's shortcuts: while locked, no key
    // prints, finds, reloads, zooms or opens the menu.
    gtk_window_propagate_key_event(m_window, event);
    return true;
}

void LockScreen::set_lock_after(LockAfter after) {
    m_lock_after = after;
    restart_idle_timer();
}

void LockScreen::set_idle_seconds(std::int64_t seconds) {
    m_idle_seconds = seconds > 0 ? seconds : 0;
    restart_idle_timer();
}

void LockScreen::restart_idle_timer() {
    if (m_idle_source != 0) {
        g_source_remove(m_idle_source);
        m_idle_source = 0;
    }
    m_last_input_us = g_get_monotonic_time();
    if (m_idle_seconds > 0 || lock_after_seconds(m_lock_after) > 0) {
        m_idle_source = g_timeout_add_seconds(1, on_idle_tick, this);
    }
}

void LockScreen::input_seen() {
    m_last_input_us = g_get_monotonic_time();
}

void LockScreen::idle_tick() {
    const std::int64_t limit =
        m_idle_seconds > 0 ? m_idle_seconds : lock_after_seconds(m_lock_after);
    if (m_state.locked() || limit <= 0) {
        return;
    }
    if (g_get_monotonic_time() - m_last_input_us >= limit * G_USEC_PER_SEC) {
        lock("after a time without input");
    }
}

void LockScreen::hide_dialogs() {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        GtkWindow* other = GTK_WINDOW(l->data);
        if (other != m_window && gtk_window_get_transient_for(other) == m_window &&
            gtk_widget_get_visible(GTK_WIDGET(other)) != FALSE) {
            m_hidden_dialogs.push_back(GObjectPtr<GtkWidget>::ref(GTK_WIDGET(other)));
            gtk_widget_hide(GTK_WIDGET(other));
        }
    }
    g_list_free(toplevels);
}

void LockScreen::show_dialogs() {
    for (auto& dialog : m_hidden_dialogs) {
        // A dialog that was answered or closed meanwhile is no longer the window's.
        if (gtk_window_get_transient_for(GTK_WINDOW(dialog.get())) == m_window) {
            gtk_widget_show(dialog.get());
        }
    }
    m_hidden_dialogs.clear();
}

}  // namespace korvalun::shell
