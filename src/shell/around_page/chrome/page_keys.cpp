#include "shell/around_page/chrome/page_keys.h"

#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

PageKeys* keys_of(gpointer data) {
    return static_cast<PageKeys*>(data);
}

gboolean on_key(GtkWidget* /*widget*/, GdkEventKey* event, gpointer data) noexcept {
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (event->keyval != GDK_KEY_Escape || modifiers != 0) {
        return FALSE;
    }
    bool stopped = false;
    guarded("stopping the load", [&] { stopped = keys_of(data)->stop_loading(); });
    return stopped ? TRUE : FALSE;
}

}  // namespace

PageKeys::PageKeys(GtkWindow* window, WebKitWebView* view) : m_window(window), m_view(view) {
    // On the view, not as a window accelerator: Escape is the page's whenever nothing loads,
    // and the find bar's own while it has the focus.
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), this);
}

PageKeys::~PageKeys() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void PageKeys::print() {
    // The same operation and dialog as the page's own print. The guard on the page's print
    // does not apply: this is the user's own key.
    g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(m_view);
    webkit_print_operation_run_dialog(operation, m_window);
}

bool PageKeys::stop_loading() {
    if (webkit_web_view_is_loading(m_view) == FALSE) {
        return false;
    }
    webkit_web_view_stop_loading(m_view);
    return true;
}

}  // namespace korvalun::shell
