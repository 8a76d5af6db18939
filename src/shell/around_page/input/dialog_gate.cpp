#include "shell/around_page/input/dialog_gate.h"

#include "support/log.h"

namespace korvalun::shell {
namespace {

// A page that prints by itself, in a loop if it likes, would put a modal dialog in the
// user's way again and again; a print that the user's press asked for goes ahead.
gboolean on_print(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                  gpointer data) noexcept {
    if (static_cast<DialogGate*>(data)->record().take_press_for_print(g_get_monotonic_time())) {
        return FALSE;  // the engine shows its dialog
    }
    log::warn("app_lib", "The page asked to print without the user's act; not printing");
    return TRUE;
}

// A page's file or colour chooser opens at the user's press, which the engine lets count for
// a few seconds after it: one made just before the window was locked could open its dialog
// over the cover. It is refused, as if cancelled; asked later it would come out of nowhere
// for the user, who chooses again after the unlock.
gboolean on_file_chooser(WebKitWebView* /*view*/, WebKitFileChooserRequest* request,
                         gpointer data) noexcept {
    if (!static_cast<DialogGate*>(data)->locked()) {
        return FALSE;  // the engine shows its dialog
    }
    g_printerr("KorvaLUN: the page's file chooser is refused while the window is locked\n");
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean on_color_chooser(WebKitWebView* /*view*/, WebKitColorChooserRequest* request,
                          gpointer data) noexcept {
    if (!static_cast<DialogGate*>(data)->locked()) {
        return FALSE;
    }
    g_printerr("KorvaLUN: the page's colour chooser is refused while the window is locked\n");
    webkit_color_chooser_request_cancel(request);
    return TRUE;
}

}  // namespace

DialogGate::DialogGate(WebKitWebView* view, UserInput& record, const LockState& lock)
    : m_view(view), m_record(record), m_lock(lock) {
    g_signal_connect(view, "print", G_CALLBACK(on_print), this);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), this);
    g_signal_connect(view, "run-color-chooser", G_CALLBACK(on_color_chooser), this);
}

DialogGate::~DialogGate() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

}  // namespace korvalun::shell
