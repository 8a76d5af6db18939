#include "shell/around_page/chrome/find_bar.h"

#include "shell/core/guarded.h"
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
void on_next_clicked(GtkButton* /*button*/, gpointer self) noexcept {
    self_of(self)->next();
}
void on_previous_clicked(GtkButton* /*button*/, gpointer self) noexcept {
    self_of(self)->previous();
}

gboolean on_window_key(GtkWidget* /*window*/, GdkEventKey* event, gpointer self) noexcept {
    bool closed = false;
    guarded("the find bar", [&] { closed = self_of(self)->key_pressed(*event); });
    return closed ? TRUE : FALSE;
}

// A new search starts at the top of the page, so that the first match found is the first of
// all and the bar can say where each one stands; the engine would start from the page's
// selection. Run in a world of ours, before the search: the engine takes both in order.
constexpr const char* from_the_top = "getSelection().removeAllRanges();";
constexpr const char* find_world = "korvalun-find";

// The engine shows the current match as the page's selection, which is pale grey while the
// keyboard is in the bar, paler than the yellow of the other matches: while the bar is open
// the selection has the colour browsers give the current match.
constexpr const char* current_match_css =
    "::selection { background-color: #ff9632 !important; color: #000000 !important; }";

GtkButton* arrow_button(const char* icon, const char* tooltip, const char* name) {
    GtkButton* button = GTK_BUTTON(gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU));
    gtk_widget_set_tooltip_text(GTK_WIDGET(button), tooltip);
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(button)), name);
    gtk_widget_set_focus_on_click(GTK_WIDGET(button), FALSE);
    return button;
}

// Says the text to a screen reader now, as a browser's find bar does; toolkits without the
// signal (before ATK 2.46) have the label's status role alone.
void announce(GtkWidget* widget, const char* text) {
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (*text != '\0' && g_signal_lookup("announcement", G_OBJECT_TYPE(accessible)) != 0) {
        g_signal_emit_by_name(accessible, "announcement", text);
    }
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
    self_of(self)->counted(matches);
}

void on_found(WebKitFindController* /*find*/, guint /*matches*/, gpointer self) noexcept {
    self_of(self)->found();
}

void on_failed(WebKitFindController* /*find*/, gpointer self) noexcept {
    self_of(self)->not_found();
}

}  // namespace

FindBar::FindBar(GtkWindow* window, GtkBox* box, WebKitWebView* view)
    : m_window(window),
      m_view(view),
      m_box(box),
      m_find(webkit_web_view_get_find_controller(view)) {
    g_signal_connect(m_find, "counted-matches", G_CALLBACK(on_counted), this);
    g_signal_connect(m_find, "found-text", G_CALLBACK(on_found), this);
    g_signal_connect(m_find, "failed-to-find-text", G_CALLBACK(on_failed), this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_window_key), this);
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
    // Its changes are what a screen reader should say, as a status line's are.
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(m_count)), ATK_ROLE_STATUSBAR);
    m_previous =
        arrow_button("go-up-symbolic", _("Previous match (Shift+Enter)"), _("Previous match"));
    m_next = arrow_button("go-down-symbolic", _("Next match (Enter)"), _("Next match"));
    GtkWidget* arrows = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(arrows), "linked");
    gtk_box_pack_start(GTK_BOX(arrows), GTK_WIDGET(m_previous), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(arrows), GTK_WIDGET(m_next), FALSE, FALSE, 0);
    // The bar's own close button has no name a screen reader could say, and the toolkit
    // gives no way to it: this one has.
    m_close =
        GTK_BUTTON(gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU));
    gtk_button_set_relief(m_close, GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(GTK_WIDGET(m_close), _("Close the find bar (Escape)"));
    name_for_readers(GTK_WIDGET(m_close), _("Close find bar"));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(m_entry), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), arrows, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(m_count), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(m_close), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_bar), row);
    gtk_search_bar_connect_entry(m_bar, m_entry);
    gtk_search_bar_set_show_close_button(m_bar, FALSE);
    // Above everything else in the box, a window menu a page set up included.
    gtk_box_pack_start(m_box, GTK_WIDGET(m_bar), FALSE, FALSE, 0);
    gtk_box_reorder_child(m_box, GTK_WIDGET(m_bar), 0);
    gtk_widget_show_all(GTK_WIDGET(m_bar));
    // Keys typed at once after Ctrl+F go to the entry, which must be able to take them before
    // the bar is first drawn.
    gtk_widget_realize(GTK_WIDGET(m_entry));

    g_signal_connect(m_entry, "search-changed", G_CALLBACK(on_changed), this);
    g_signal_connect(m_entry, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(m_entry, "next-match", G_CALLBACK(on_next), this);
    g_signal_connect(m_entry, "previous-match", G_CALLBACK(on_previous), this);
    g_signal_connect(m_entry, "stop-search", G_CALLBACK(on_stop), this);
    g_signal_connect(m_entry, "key-press-event", G_CALLBACK(on_key), this);
    g_signal_connect(m_close, "clicked", G_CALLBACK(on_close_clicked), this);
    g_signal_connect(m_previous, "clicked", G_CALLBACK(on_previous_clicked), this);
    g_signal_connect(m_next, "clicked", G_CALLBACK(on_next_clicked), this);
}

FindBar::~FindBar() {
    g_signal_handlers_disconnect_by_data(m_find, this);
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_current_style != nullptr) {
        if (m_style_added) {
            webkit_user_content_manager_remove_style_sheet(
                webkit_web_view_get_user_content_manager(m_view), m_current_style);
        }
        webkit_user_style_sheet_unref(m_current_style);
    }
    if (m_entry != nullptr) {
        g_signal_handlers_disconnect_by_data(m_entry, this);
        g_signal_handlers_disconnect_by_data(m_close, this);
        g_signal_handlers_disconnect_by_data(m_previous, this);
        g_signal_handlers_disconnect_by_data(m_next, this);
    }
}

void FindBar::open() {
    build();
    if (!m_current_style) {
        m_current_style =
            webkit_user_style_sheet_new(current_match_css, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    }
    if (!m_style_added) {
        webkit_user_content_manager_add_style_sheet(
            webkit_web_view_get_user_content_manager(m_view), m_current_style);
        m_style_added = true;
    }
    gtk_search_bar_set_search_mode(m_bar, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(m_entry));
    // Opening again keeps the text, ready to be replaced, and finds it again.
    gtk_editable_select_region(GTK_EDITABLE(m_entry), 0, -1);
    search();
}

void FindBar::close() {
    gtk_search_bar_set_search_mode(m_bar, FALSE);
    if (m_style_added) {
        webkit_user_content_manager_remove_style_sheet(
            webkit_web_view_get_user_content_manager(m_view), m_current_style);
        m_style_added = false;
    }
    webkit_find_controller_search_finish(m_find);
    m_cursor.clear();
    gtk_label_set_text(m_count, "");
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

void FindBar::search() {
    const char* text = gtk_entry_get_text(m_entry);
    m_cursor.clear();
    gtk_label_set_text(m_count, "");
    if (text == nullptr || *text == '\0') {
        webkit_find_controller_search_finish(m_find);
        return;
    }
    webkit_web_view_evaluate_javascript(m_view, from_the_top, -1, find_world, nullptr, nullptr,
                                        nullptr, nullptr);
    m_cursor.ask(MatchCursor::Step::first);
    webkit_find_controller_count_matches(m_find, text, find_options, max_counted_matches);
    webkit_find_controller_search(m_find, text, find_options, max_counted_matches);
}

void FindBar::next() {
    if (webkit_find_controller_get_search_text(m_find) == nullptr) {
        search();
        return;
    }
    m_cursor.ask(MatchCursor::Step::next);
    webkit_find_controller_search_next(m_find);
}

void FindBar::previous() {
    if (webkit_find_controller_get_search_text(m_find) == nullptr) {
        search();
        return;
    }
    m_cursor.ask(MatchCursor::Step::previous);
    webkit_find_controller_search_previous(m_find);
}

void FindBar::found() {
    m_cursor.found();
    show_position();
}

void FindBar::not_found() {
    m_cursor.not_found();
    show_position();
}

void FindBar::counted(unsigned matches) {
    m_cursor.counted(matches);
    show_position();
}

void FindBar::show_position() {
    if (m_count == nullptr) {
        return;
    }
    const std::string text = m_cursor.text();
    if (text == gtk_label_get_text(m_count)) {
        return;
    }
    gtk_label_set_text(m_count, text.c_str());
    announce(GTK_WIDGET(m_count), text.c_str());
}

bool FindBar::key_pressed(const GdkEventKey& event) {
    if (event.keyval != GDK_KEY_Escape || m_bar == nullptr ||
        gtk_search_bar_get_search_mode(m_bar) == FALSE) {
        return false;
    }
    GtkWidget* focus = gtk_window_get_focus(m_window);
    if (focus == nullptr ||
        (focus != GTK_WIDGET(m_bar) && gtk_widget_is_ancestor(focus, GTK_WIDGET(m_bar)) == FALSE)) {
        return false;  // the page's Escape, as ever
    }
    // Taken here, the Escape never reaches the quick hide: closing the bar is all it did, and
    // an Escape pressed soon after is a first one.
    close();
    return true;
}

}  // namespace korvalun::shell
