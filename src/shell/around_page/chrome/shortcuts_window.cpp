#include "shell/around_page/chrome/shortcuts_window.h"

#include "shell/around_page/common/page_dialog.h"
#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// A window that says which keys this program has must not stay on the screen when the
// program's own window leaves it at once.
void on_parent_unmapped(GtkWidget* /*parent*/, gpointer self) noexcept {
    guarded("the shortcuts window", [&] { static_cast<ShortcutsWindow*>(self)->hide(); });
}

// The application's keys work here as in the window: above all the ones that hide and lock
// it, which a person may need while reading this.
gboolean on_key(GtkWidget* /*window*/, GdkEventKey* event, gpointer data) noexcept {
    GtkApplication* app = gtk_window_get_application(static_cast<GtkWindow*>(data));
    if (app == nullptr) {
        return FALSE;
    }
    g_autofree char* accelerator = gtk_accelerator_name(
        gdk_keyval_to_lower(event->keyval),
        static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask()));
    g_auto(GStrv) actions = gtk_application_get_actions_for_accel(app, accelerator);
    for (char** action = actions; action != nullptr && *action != nullptr; ++action) {
        if (g_str_has_prefix(*action, "app.")) {
            g_action_group_activate_action(G_ACTION_GROUP(app), *action + 4, nullptr);
            return TRUE;
        }
    }
    return FALSE;
}

const char* group_title(ShortcutGroup group) {
    switch (group) {
        case ShortcutGroup::page:
            return _("Page");
        case ShortcutGroup::window:
            return _("Window");
        case ShortcutGroup::safety:
            return _("Safety");
    }
    return "";
}

}  // namespace

ShortcutsWindow::ShortcutsWindow(GtkWindow* parent, std::vector<ShortcutEntry> entries)
    : m_parent(parent), m_entries(std::move(entries)) {
    g_signal_connect(parent, "unmap", G_CALLBACK(on_parent_unmapped), this);
}

ShortcutsWindow::~ShortcutsWindow() {
    g_signal_handlers_disconnect_by_data(m_parent, this);
    if (m_window != nullptr) {
        gtk_widget_destroy(m_window);
    }
}

void ShortcutsWindow::build() {
    if (m_window != nullptr) {
        return;
    }
    // Columns of at most ten lines: the window fits a small screen.
    GtkWidget* section =
        GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION, "section-name", "shortcuts",
                                "max-height", 10, "visible", TRUE, nullptr));
    constexpr ShortcutGroup groups[] = {ShortcutGroup::page, ShortcutGroup::window,
                                        ShortcutGroup::safety};
    for (const ShortcutGroup group : groups) {
        GtkWidget* box = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "title",
                                                 group_title(group), "visible", TRUE, nullptr));
        for (const ShortcutEntry& entry : m_entries) {
            if (entry.group != group) {
                continue;
            }
            GtkWidget* line = GTK_WIDGET(
                g_object_new(GTK_TYPE_SHORTCUTS_SHORTCUT, "title", entry.title, "accelerator",
                             entry.keys.c_str(), "visible", TRUE, nullptr));
            gtk_container_add(GTK_CONTAINER(box), line);
        }
        gtk_container_add(GTK_CONTAINER(section), box);
    }
    m_window = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_WINDOW, nullptr));
    gtk_container_add(GTK_CONTAINER(m_window), section);
    gtk_window_set_title(GTK_WINDOW(m_window), _("Keyboard Shortcuts"));
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key), m_parent);
    // Not modal, clear of the pointer, and Ctrl+W and Ctrl+Q close the window from here too.
    prepare_page_dialog(GTK_WINDOW(m_window), m_parent);
    // Closed, it is only hidden: the next Ctrl+? shows the same one.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
}

void ShortcutsWindow::show() {
    build();
    gtk_window_present(GTK_WINDOW(m_window));
}

void ShortcutsWindow::hide() {
    if (m_window != nullptr) {
        gtk_widget_hide(m_window);
    }
}

}  // namespace korvalun::shell
