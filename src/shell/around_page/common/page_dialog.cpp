#include "shell/around_page/common/page_dialog.h"

#include "shell/core/dialog_place.h"

namespace korvalun::shell {
namespace {

// The window's own actions that Ctrl+W and Ctrl+Q stand for: closing asks the page first, as
// it does from the window.
gboolean on_key(GtkWidget* /*dialog*/, GdkEventKey* event, gpointer data) noexcept {
    auto* parent = static_cast<GtkWindow*>(data);
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (mods != GDK_CONTROL_MASK) {
        return FALSE;
    }
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_w && G_IS_ACTION_GROUP(parent)) {
        g_action_group_activate_action(G_ACTION_GROUP(parent), "close", nullptr);
        return TRUE;
    }
    GtkApplication* app = gtk_window_get_application(parent);
    if (key == GDK_KEY_q && app != nullptr) {
        g_action_group_activate_action(G_ACTION_GROUP(app), "quit", nullptr);
        return TRUE;
    }
    return FALSE;
}

void place_clear_of_pointer(GtkWindow* dialog, GtkWindow* parent) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(parent));
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* parent_window = gtk_widget_get_window(GTK_WIDGET(parent));
    if (pointer == nullptr || parent_window == nullptr) {
        return;  // nothing to stay clear of, or no place to measure from
    }
    int px = 0;
    int py = 0;
    gdk_device_get_position(pointer, nullptr, &px, &py);
    GtkRequisition size{};
    gtk_widget_get_preferred_size(GTK_WIDGET(dialog), nullptr, &size);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(parent, &x, &y);
    gtk_window_get_size(parent, &width, &height);
    // Where the toolkit would open it: centred on the window.
    const ScreenRect centred{x + (width - size.width) / 2, y + (height - size.height) / 2,
                             size.width, size.height};
    GdkRectangle work{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(display, parent_window), &work);
    const ScreenRect placed =
        clear_of_pointer(centred, px, py, {work.x, work.y, work.width, work.height});
    if (placed == centred) {
        gtk_window_set_position(dialog, GTK_WIN_POS_CENTER_ON_PARENT);
        return;
    }
    gtk_window_set_position(dialog, GTK_WIN_POS_NONE);
    gtk_window_move(dialog, placed.x, placed.y);
}

}  // namespace

void prepare_page_dialog(GtkWindow* dialog, GtkWindow* parent) {
    gtk_window_set_transient_for(dialog, parent);
    // Modal would hold every event of the window, its close button's among them.
    gtk_window_set_modal(dialog, FALSE);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_key), parent);
    place_clear_of_pointer(dialog, parent);
}

}  // namespace korvalun::shell
