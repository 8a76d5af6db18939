#include "shell/around_page/chrome/primary_menu.h"

#include <cmath>

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

PrimaryMenu* self_of(gpointer data) {
    return static_cast<PrimaryMenu*>(data);
}

void open_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer self) noexcept {
    guarded("opening the menu", [&] { self_of(self)->open(); });
}

void on_zoom(GObject* view, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("showing the zoom level", [&] {
        self_of(self)->show_zoom(webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)));
    });
}

GMenuItem* zoom_item(const char* label, const char* action, const char* icon) {
    GMenuItem* item = g_menu_item_new(label, action);
    if (icon != nullptr) {
        // A row of buttons shows the icon; the label is what screen readers say.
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

PrimaryMenu::PrimaryMenu(GtkApplication* app, GtkWindow* window, GtkOverlay* overlay,
                         WebKitWebView* view)
    : m_window(window),
      m_view(view),
      m_menu(GObjectPtr<GMenu>::adopt(g_menu_new())),
      m_zoom(GObjectPtr<GMenu>::adopt(g_menu_new())),
      m_window_section(GObjectPtr<GMenu>::adopt(g_menu_new())) {
    // Zoom out, the level (which resets it) and zoom in, side by side.
    g_autoptr(GMenuItem) out = zoom_item(_("Zoom Out"), "win.zoom-out", "zoom-out-symbolic");
    g_autoptr(GMenuItem) level = zoom_item(zoom_text(webkit_web_view_get_zoom_level(view)).c_str(),
                                           "win.zoom-reset", nullptr);
    g_autoptr(GMenuItem) in = zoom_item(_("Zoom In"), "win.zoom-in", "zoom-in-symbolic");
    g_menu_append_item(m_zoom.get(), out);
    g_menu_append_item(m_zoom.get(), level);
    g_menu_append_item(m_zoom.get(), in);
    g_autoptr(GMenuItem) zoom_section =
        g_menu_item_new_section(nullptr, G_MENU_MODEL(m_zoom.get()));
    g_menu_item_set_attribute(zoom_section, "display-hint", "s", "horizontal-buttons");
    g_menu_append_item(m_menu.get(), zoom_section);

    g_autoptr(GMenu) page = g_menu_new();
    g_menu_append(page, _("Print…"), "win.print");
    g_menu_append(page, _("Find…"), "win.find");
    g_menu_append(page, _("Reload"), "win.reload");
    g_menu_append_section(m_menu.get(), nullptr, G_MENU_MODEL(page));
    g_menu_append_section(m_menu.get(), nullptr, G_MENU_MODEL(m_window_section.get()));
    g_autoptr(GMenu) about = g_menu_new();
    g_menu_append(about, _("About KorvaLUN"), "app.about");
    g_menu_append_section(m_menu.get(), nullptr, G_MENU_MODEL(about));

    // A small round button in the page's top right corner, the window's own title bar left
    // as it is: a header bar would draw the window's frame itself.
    m_button = gtk_menu_button_new();
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(m_button), G_MENU_MODEL(m_menu.get()));
    gtk_menu_button_set_use_popover(GTK_MENU_BUTTON(m_button), TRUE);
    gtk_button_set_image(GTK_BUTTON(m_button),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
    gtk_widget_set_tooltip_text(m_button, _("Main Menu (F10)"));
    gtk_widget_set_focus_on_click(m_button, FALSE);
    gtk_widget_set_halign(m_button, GTK_ALIGN_END);
    gtk_widget_set_valign(m_button, GTK_ALIGN_START);
    gtk_widget_set_margin_top(m_button, 6);
    gtk_widget_set_margin_end(m_button, 6);
    GtkStyleContext* style = gtk_widget_get_style_context(m_button);
    gtk_style_context_add_class(style, "osd");
    gtk_style_context_add_class(style, "circular");
    gtk_overlay_add_overlay(overlay, m_button);
    gtk_widget_show_all(m_button);

    const GActionEntry actions[] = {{"primary-menu", open_action, nullptr, nullptr, nullptr, {}}};
    g_action_map_add_action_entries(G_ACTION_MAP(window), actions, 1, this);
    const char* keys[] = {"F10", nullptr};
    gtk_application_set_accels_for_action(app, "win.primary-menu", keys);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom), this);
}

PrimaryMenu::~PrimaryMenu() {
    g_action_map_remove_action(G_ACTION_MAP(m_window), "primary-menu");
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void PrimaryMenu::open() {
    if (gtk_widget_get_visible(m_button) == FALSE) {
        gtk_widget_show(m_button);
    }
    GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(m_button);
    gtk_toggle_button_set_active(toggle, gtk_toggle_button_get_active(toggle) == FALSE);
}

void PrimaryMenu::show_zoom(double level) {
    g_autoptr(GMenuItem) item = zoom_item(zoom_text(level).c_str(), "win.zoom-reset", nullptr);
    // Menu items do not change: the level's item is replaced where it stands.
    g_menu_remove(m_zoom.get(), 1);
    g_menu_insert_item(m_zoom.get(), 1, item);
}

}  // namespace korvalun::shell
