/*
 * Builds the bars from plain GTK widgets and styles them one by one. add_overlay_bar lays what
 * make_bar returns over the page, and make_bar leaves the colours to style_widgets, where the
 * first widget listed is the one that gets the class.
 */
#include "shell/around_page/common/widget_style.h"

namespace korvalun::shell {

void style_widgets(const char* css, const char* css_class,
                   std::initializer_list<GtkWidget*> widgets) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    for (GtkWidget* w : widgets) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(w),
                                       GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // Each style context holds its own reference; with no widgets this frees the provider.
    g_object_unref(provider);
    if (widgets.size() > 0) {
        gtk_style_context_add_class(gtk_widget_get_style_context(*widgets.begin()), css_class);
    }
}

GtkWidget* make_bar(const char* css, const char* css_class, GtkWidget* text,
                    std::initializer_list<GtkWidget*> buttons) {
    GtkWidget* bar = gtk_event_box_new();
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(row), 6);
    gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
    for (GtkWidget* b : buttons) {
        gtk_box_pack_start(GTK_BOX(row), b, FALSE, FALSE, 0);
    }
    style_widgets(css, css_class, {bar, text});
    gtk_container_add(GTK_CONTAINER(bar), row);
    // A show_all on the window must not bring the bar up before it has something to say. Its row
    // is shown here already, so a plain show of the bar is enough later.
    gtk_widget_set_no_show_all(bar, TRUE);
    gtk_widget_show_all(row);
    return bar;
}

GtkWidget* add_overlay_bar(GtkOverlay* overlay, GtkAlign valign, const char* css,
                           const char* css_class, GtkWidget* text,
                           std::initializer_list<GtkWidget*> buttons) {
    GtkWidget* bar = make_bar(css, css_class, text, buttons);
    gtk_widget_set_valign(bar, valign);
    gtk_overlay_add_overlay(overlay, bar);
    return bar;
}

}  // namespace korvalun::shell
