#include "shell/around_page/chrome/find_bar.h"

#include "shell/core/match_count.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// Whole words or parts of them, in any case, from wherever the last match was, round the end.
constexpr guint32 find_options =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

FindBar* self_of(gpointer data) {
    return static_cast<FindBar*>(data);
}

void on_changed(GtkSearchEntry* /*entry*/, gpointer self) noexcept {
    self_of(self)->search();
}
void on_activate(GtkEntry* /*entry*/, gpointer self) noexcept {
    self_of(self)->next();
}
void on_next(GtkSearchEntry* /*entry*/, gpointer self) noexcept {
    self_of(self)->next();
}
void on_previous(GtkSearchEntry* /*entry*/, gpointer self) noexcept {
    self_of(self)->previous();
}
void on_stop(GtkSearchEntry* /*entry*/, gpointer self) noexcept {
    self_of(self)->close();
}
void on_close_clicked(GtkButton* /*button*/, gpointer self) noexcept {
    self_of(self)->close();
}

// A screen reader says this name; an icon or a placeholder is not one.
void name_for_readers(GtkWidget* widget, const char* name) {
    atk_object_set_name(gtk_widget_get_accessible(widget), name);
}

gboolean on_key(GtkWidget* /*entry*/, GdkEventKey* event, gpointer self) noexcept {
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                       event->keyval == GDK_KEY_ISO_Enter;
    if (enter && (event->state & GDK_SHIFT_MASK) != 0) {
        self_of(self)->previous();
        return TRUE;
    }
    return FALSE;
}

void on_counted(WebKitFindController* /*find*/, guint matches, gpointer self) noexcept {
    self_of(self)->show_count(matches);
}

void on_failed(WebKitFindController* /*find*/, gpointer self) noexcept {
    self_of(self)->show_count(0);
}

}  // namespace

FindBar::FindBar(GtkBox* box, WebKitWebView* view)
    : m_view(view), m_box(box), m_find(webkit_web_view_get_find_controller(view)) {
    g_signal_connect(m_find, "counted-matches", G_CALLBACK(on_counted), this);
    g_signal_connect(m_find, "failed-to-find-text", G_CALLBACK(on_failed), this);
}

// The bar is made the first time it is opened: a search entry in a window costs its icons and
// the input method, about 2.5 MiB of the window's process, which most sessions never use.
void FindBar::build() {
    if (m_bar != nullptr) {
        return;
    }
    m_bar = GTK_SEARCH_BAR(gtk_search_bar_new());
    m_entry = GTK_ENTRY(gtk_search_entry_new());
    gtk_entry_set_width_chars(m_entry, 30);
    gtk_entry_set_placeholder_text(m_entry, _("Find in page"));
    name_for_readers(GTK_WIDGET(m_entry), _("Find in page"));
    m_count = GTK_LABEL(gtk_label_new(""));
    // The bar's own close button has no name a screen reader could say, and the toolkit
    // gives no way to it: this one has.
    m_close =
        GTK_BUTTON(gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU));
    gtk_button_set_relief(m_close, GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(GTK_WIDGET(m_close), _("Close the find bar (Escape)"));
    name_for_readers(GTK_WIDGET(m_close), _("Close find bar"));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(m_entry), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(m_count), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(m_close), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_bar), row);
    gtk_search_bar_connect_entry(m_bar, m_entry);
    gtk_search_bar_set_show_close_button(m_bar, FALSE);
    // Above everything else in the box, a window menu a page set up included.
    gtk_box_pack_start(m_box, GTK_WIDGET(m_bar), FALSE, FALSE, 0);
    gtk_box_reorder_child(m_box, GTK_WIDGET(m_bar), 0);
    gtk_widget_show_all(GTK_WIDGET(m_bar));

    g_signal_connect(m_entry, "search-changed", G_CALLBACK(on_changed), this);
    g_signal_connect(m_entry, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(m_entry, "next-match", G_CALLBACK(on_next), this);
    g_signal_connect(m_entry, "previous-match", G_CALLBACK(on_previous), this);
    g_signal_connect(m_entry, "stop-search", G_CALLBACK(on_stop), this);
    g_signal_connect(m_entry, "key-press-event", G_CALLBACK(on_key), this);
    g_signal_connect(m_close, "clicked", G_CALLBACK(on_close_clicked), this);
}

FindBar::~FindBar() {
    g_signal_handlers_disconnect_by_data(m_find, this);
    if (m_entry != nullptr) {
        g_signal_handlers_disconnect_by_data(m_entry, this);
        g_signal_handlers_disconnect_by_data(m_close, this);
    }
}

void FindBar::open() {
    build();
    gtk_search_bar_set_search_mode(m_bar, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(m_entry));
    // Opening again keeps the text, ready to be replaced, and finds it again.
    gtk_editable_select_region(GTK_EDITABLE(m_entry), 0, -1);
    search();
}

void FindBar::close() {
    gtk_search_bar_set_search_mode(m_bar, FALSE);
    webkit_find_controller_search_finish(m_find);
    gtk_label_set_text(m_count, "");
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

void FindBar::search() {
    const char* text = gtk_entry_get_text(m_entry);
    if (text == nullptr || *text == '\0') {
        webkit_find_controller_search_finish(m_find);
        gtk_label_set_text(m_count, "");
        return;
    }
    webkit_find_controller_count_matches(m_find, text, find_options, max_counted_matches);
    webkit_find_controller_search(m_find, text, find_options, max_counted_matches);
}

void FindBar::next() {
    if (webkit_find_controller_get_search_text(m_find) == nullptr) {
        search();
        return;
    }
    webkit_find_controller_search_next(m_find);
}

void FindBar::previous() {
    if (webkit_find_controller_get_search_text(m_find) == nullptr) {
        search();
        return;
    }
    webkit_find_controller_search_previous(m_find);
}

void FindBar::show_count(unsigned matches) {
    gtk_label_set_text(m_count, match_count_text(matches).c_str());
}

}  // namespace korvalun::shell
