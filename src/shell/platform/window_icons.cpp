/*
 * Decodes the extra PNG sizes in memory and hands them to the window together with the main icon.
 * A file that does not decode is skipped, so the others still reach the window.
 */
#include "shell/platform/window_icons.h"

#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {
namespace {

GObjectPtr<GdkPixbuf> decode_png(const std::vector<std::uint8_t>& bytes) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr || bytes.empty()) {
        return {};
    }
    const gboolean written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    // Closed in any case: a loader left open warns when it goes.
    const gboolean closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (written == FALSE || closed == FALSE || image == nullptr) {
        return {};
    }
    // The loader owns the pixbuf and is released on return, so the result needs a reference of its
    // own.
    return GObjectPtr<GdkPixbuf>::ref(image);
}

}  // namespace

void set_window_icons(GtkWindow* window, GdkPixbuf* icon,
                      const std::vector<std::vector<std::uint8_t>>& more_sizes) {
    std::vector<GObjectPtr<GdkPixbuf>> images;
    for (const auto& file : more_sizes) {
        if (auto image = decode_png(file)) {
            images.push_back(std::move(image));
        }
    }
    // The list only borrows its pointers: images must outlive the call below, and g_list_free
    // frees the links, not the pixbufs.
    GList* list = g_list_append(nullptr, icon);
    for (const auto& image : images) {
        list = g_list_append(list, image.get());
    }
    // The window takes its own references.
    gtk_window_set_icon_list(window, list);
    g_list_free(list);
}

}  // namespace korvalun::shell
