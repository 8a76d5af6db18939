// A file manager's drag, for the end-to-end tests: a window at a known place that offers the
// files named on its command line as Nautilus does (their URIs as text/uri-list, their paths
// as text), dragged out of it by a real button press and motion in it.
//
//     drag-source X Y FILE...
//
// Prints "ready" once its window is on the screen and "ended" when the drag is over, then
// quits.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Offer {
    std::vector<std::string> uris;
    std::string paths;  // one a line
};

enum Target : guint { uri_list, text };

void on_data_get(GtkWidget* /*widget*/, GdkDragContext* /*context*/, GtkSelectionData* data,
                 guint info, guint /*time*/, gpointer self) noexcept {
    const auto* offer = static_cast<const Offer*>(self);
    if (info == uri_list) {
        std::vector<gchar*> uris;
        for (const std::string& uri : offer->uris) {
            uris.push_back(const_cast<gchar*>(uri.c_str()));
        }
        uris.push_back(nullptr);
        gtk_selection_data_set_uris(data, uris.data());
    } else {
        gtk_selection_data_set_text(data, offer->paths.c_str(), -1);
    }
}

void on_drag_end(GtkWidget* /*widget*/, GdkDragContext* /*context*/, gpointer /*self*/) noexcept {
    std::puts("ended");
    std::fflush(stdout);
    gtk_main_quit();
}

gboolean on_mapped(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer /*self*/) noexcept {
    std::puts("ready");
    std::fflush(stdout);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: drag-source X Y FILE...\n");
        return 2;
    }
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        std::fprintf(stderr, "drag-source: no display\n");
        return 1;
    }
    Offer offer;
    for (int i = 3; i < argc; ++i) {
        g_autoptr(GFile) file = g_file_new_for_commandline_arg(argv[i]);
        g_autofree char* uri = g_file_get_uri(file);
        g_autofree char* path = g_file_get_path(file);
        offer.uris.emplace_back(uri);
        offer.paths += std::string(path != nullptr ? path : argv[i]) + "\n";
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("text/uri-list"), 0, uri_list},
        {const_cast<gchar*>("UTF8_STRING"), 0, text},
        {const_cast<gchar*>("text/plain"), 0, text},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, text},
    };
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets), GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), &offer);
    g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
