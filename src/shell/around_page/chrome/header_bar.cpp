#include "shell/around_page/chrome/header_bar.h"

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

void on_title(GObject* /*window*/, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("the header bar", [&] { static_cast<HeaderBar*>(self)->show_title(); });
}

gboolean on_state(GtkWidget* /*window*/, GdkEventWindowState* event, gpointer self) noexcept {
    guarded("the header bar",
            [&] { static_cast<HeaderBar*>(self)->follow_state(event->new_window_state); });
    return FALSE;
}

}  // namespace

HeaderBar::HeaderBar(GtkWindow* window, GtkWidget* content, TitleBar kind)
    : m_window(window),
      m_bar(GTK_HEADER_BAR(gtk_header_bar_new())),
      m_lock_icon(
          gtk_image_new_from_icon_name("system-lock-screen-symbolic", GTK_ICON_SIZE_BUTTON)) {
    // Shown only while locked: the window's showing everything must not bring it up.
    gtk_widget_set_no_show_all(m_lock_icon, TRUE);
    gtk_header_bar_pack_start(m_bar, m_lock_icon);
    if (kind == TitleBar::header_bar) {
        // The title bar itself: the window's title, and its close, minimise and maximise
        // buttons as the desktop lays them out.
        gtk_header_bar_set_show_close_button(m_bar, TRUE);
        show_title();
        g_signal_connect(window, "notify::title", G_CALLBACK(on_title), this);
        gtk_window_set_titlebar(window, GTK_WIDGET(m_bar));
        gtk_widget_show(GTK_WIDGET(m_bar));
        return;
    }
    // Under the desktop's own title bar, which shows the title and the window's buttons: the
    // bar holds only what the window adds.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref(content);
    gtk_container_remove(GTK_CONTAINER(window), content);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(m_bar), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), content, TRUE, TRUE, 0);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show(GTK_WIDGET(m_bar));
    gtk_widget_show(column);
    // The toolkit hides a title bar in full screen by itself; a bar inside the window it
    // leaves where it is.
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
}

HeaderBar::~HeaderBar() {
    g_signal_handlers_disconnect_by_data(m_window, this);
}

void HeaderBar::show_title() {
    // The toolkit gives a title bar's title to the window in turn: setting the same again
    // would go round for ever.
    const char* title = gtk_window_get_title(m_window);
    if (g_strcmp0(title, gtk_header_bar_get_title(m_bar)) != 0) {
        gtk_header_bar_set_title(m_bar, title);
    }
}

void HeaderBar::follow_state(GdkWindowState state) {
    m_full = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // While locked the bar stays, full screen or not: it is where the lock is told.
    gtk_widget_set_visible(GTK_WIDGET(m_bar), !m_full || m_locked ? TRUE : FALSE);
}

void HeaderBar::hold_unlock(GtkWidget* unlock) {
    gtk_header_bar_pack_start(m_bar, unlock);
}

void HeaderBar::on_lock_changed(bool locked) {
    m_locked = locked;
    gtk_widget_set_visible(m_lock_icon, locked ? TRUE : FALSE);
    // The title stays the window's; what is locked is said under it.
    gtk_header_bar_set_subtitle(m_bar, locked ? _("Locked") : nullptr);
    gtk_widget_set_visible(GTK_WIDGET(m_bar), !m_full || m_locked ? TRUE : FALSE);
}

}  // namespace korvalun::shell
