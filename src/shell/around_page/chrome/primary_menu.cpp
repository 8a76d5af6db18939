#include "shell/around_page/chrome/primary_menu.h"

#include <cmath>

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

PrimaryMenu* self_of(gpointer data) {
    return static_cast<PrimaryMenu*>(data);
}

void on_zoom(GObject* view, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("showing the zoom level", [&] {
        self_of(self)->show_zoom(webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)));
    });
}

GMenuItem* zoom_item(const char* label, const char* action, const char* icon) {
    GMenuItem* item = g_menu_item_new(label, action);
    if (icon != nullptr) {
        // Where the menu is drawn as a popover, a row of buttons shows the icon; the label is
        // what screen readers say.
        g_menu_item_set_attribute(item, "verb-icon", "s", icon);
    }
    return item;
}

}  // namespace

std::string zoom_text(double level) {
    if (!std::isfinite(level) || level <= 0) {
        level = 1.0;
    }
    // TRANSLATORS: the zoom level in the menu, as "150%"; some languages put a space before
    // the sign.
    return i18n::fill(_("%s%%"), {std::to_string(static_cast<long>(std::lround(level * 100)))});
}

PrimaryMenu::PrimaryMenu(GtkHeaderBar* bar, WebKitWebView* view,
                         const std::vector<MenuEntry>& entries)
    : m_view(view),
      m_menu(GObjectPtr<GMenu>::adopt(g_menu_new())),
      m_zoom(GObjectPtr<GMenu>::adopt(g_menu_new())) {
    GObjectPtr<GMenu> sections[] = {
        GObjectPtr<GMenu>::ref(m_zoom.get()), GObjectPtr<GMenu>::adopt(g_menu_new()),
        GObjectPtr<GMenu>::adopt(g_menu_new()), GObjectPtr<GMenu>::adopt(g_menu_new())};
    for (const MenuEntry& entry : entries) {
        GMenu* section = sections[static_cast<int>(entry.section)].get();
        if (entry.section == MenuSection::zoom && entry.label == nullptr) {
            m_level_at = g_menu_model_get_n_items(G_MENU_MODEL(section));
            m_level_action = entry.action;
        }
        const std::string level = zoom_text(webkit_web_view_get_zoom_level(view));
        g_autoptr(GMenuItem) item = zoom_item(entry.label != nullptr ? entry.label : level.c_str(),
                                              entry.action.c_str(), entry.icon);
        g_menu_append_item(section, item);
    }
    // Zoom out, the level (which resets it) and zoom in: side by side in a popover, one under
    // the other, each with its key, in the menu the button opens.
    g_autoptr(GMenuItem) zoom_section =
        g_menu_item_new_section(nullptr, G_MENU_MODEL(m_zoom.get()));
    g_menu_item_set_attribute(zoom_section, "display-hint", "s", "horizontal-buttons");
    g_menu_append_item(m_menu.get(), zoom_section);
    for (std::size_t i = 1; i < std::size(sections); ++i) {
        g_menu_append_section(m_menu.get(), nullptr, G_MENU_MODEL(sections[i].get()));
    }

    // A menu rather than a popover: a menu shows each entry's keys beside it, which is
    // where people learn them.
    m_button = gtk_menu_button_new();
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(m_button), G_MENU_MODEL(m_menu.get()));
    gtk_menu_button_set_use_popover(GTK_MENU_BUTTON(m_button), FALSE);
    gtk_button_set_image(GTK_BUTTON(m_button),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
    gtk_widget_set_tooltip_text(m_button, _("Main Menu (F10)"));
    atk_object_set_name(gtk_widget_get_accessible(m_button), _("Main Menu"));
    // A click on it leaves the keyboard with the page.
    gtk_widget_set_focus_on_click(m_button, FALSE);
    gtk_header_bar_pack_end(bar, m_button);
    gtk_widget_show_all(m_button);

    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom), this);
}

PrimaryMenu::~PrimaryMenu() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void PrimaryMenu::open() {
    GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(m_button);
    if (gtk_widget_get_mapped(m_button) != FALSE) {
        gtk_toggle_button_set_active(toggle, gtk_toggle_button_get_active(toggle) == FALSE);
        return;
    }
    // Full screen the header bar is gone: the menu opens at the page's top right corner, where
    // the button would be, with its first entry chosen for the keyboard.
    GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(m_button));
    if (menu == nullptr) {
        return;
    }
    gtk_menu_popup_at_widget(menu, GTK_WIDGET(m_view), GDK_GRAVITY_NORTH_EAST,
                             GDK_GRAVITY_NORTH_EAST, nullptr);
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}

void PrimaryMenu::show_zoom(double level) {
    if (m_level_at < 0) {
        return;
    }
    g_autoptr(GMenuItem) item =
        zoom_item(zoom_text(level).c_str(), m_level_action.c_str(), nullptr);
    // Menu items do not change: the level's item is replaced where it stands.
    g_menu_remove(m_zoom.get(), m_level_at);
    g_menu_insert_item(m_zoom.get(), m_level_at, item);
}

}  // namespace korvalun::shell
