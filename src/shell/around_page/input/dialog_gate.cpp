#include "shell/around_page/input/dialog_gate.h"

#include <algorithm>

#include "shell/core/guarded.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/portal_chooser_close.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {

namespace {

constexpr const char* text_select_file = N_("Select File");
constexpr const char* text_select_files = N_("Select Files");

DialogGate* gate_of(gpointer data) {
    return static_cast<DialogGate*>(data);
}

// A page that prints by itself, in a loop if it likes, would put a modal dialog in the
// user's way again and again; a print that the user's press asked for goes ahead.
gboolean on_print(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                  gpointer data) noexcept {
    if (gate_of(data)->record().take_press_for_print(g_get_monotonic_time())) {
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
    if (gate_of(data)->locked()) {
        g_printerr("KorvaLUN: the page's file chooser is refused while the window is locked\n");
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    bool opened = false;
    guarded("a file chooser", [&] {
        gate_of(data)->choose_files(request);
        opened = true;
    });
    if (!opened) {
        webkit_file_chooser_request_cancel(request);
    }
    return TRUE;
}

gboolean on_color_chooser(WebKitWebView* /*view*/, WebKitColorChooserRequest* request,
                          gpointer data) noexcept {
    if (!gate_of(data)->locked()) {
        return FALSE;
    }
    g_printerr("KorvaLUN: the page's colour chooser is refused while the window is locked\n");
    webkit_color_chooser_request_cancel(request);
    return TRUE;
}

void on_chosen(GtkNativeDialog* dialog, int response, gpointer data) noexcept {
    guarded("a file chooser", [&] { gate_of(data)->chosen(dialog, response); });
}

}  // namespace

// A chooser open for one request of the page.
struct DialogGate::Chooser {
    DialogGate* gate;
    GObjectPtr<GtkFileChooserNative> dialog;
    GObjectPtr<WebKitFileChooserRequest> request;

    explicit Chooser(DialogGate* owner) : gate(owner) {}
    Chooser(const Chooser&) = delete;
    Chooser& operator=(const Chooser&) = delete;
    // Off the screen as it goes, and closed in the portal's process too.
    ~Chooser() {
        g_signal_handlers_disconnect_by_data(dialog.get(), gate);
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog.get()));
    }
};

DialogGate::DialogGate(GtkWindow* window, WebKitWebView* view, UserInput& record,
                       const LockState& lock)
    : m_window(window), m_view(view), m_record(record), m_lock(lock) {
    g_signal_connect(view, "print", G_CALLBACK(on_print), this);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), this);
    g_signal_connect(view, "run-color-chooser", G_CALLBACK(on_color_chooser), this);
    // So that a chooser the portal shows goes from the screen when this hides it.
    mend_portal_chooser_close();
}

DialogGate::~DialogGate() {
    g_signal_handlers_disconnect_by_data(m_view, this);
    // A request that goes unanswered is cancelled by the engine when it is released.
    m_choosers.clear();
}

void DialogGate::choose_files(WebKitFileChooserRequest* request) {
    // As the engine's own chooser is, which this one replaces: the same choices, and modal to
    // the window, so that the page cannot be pressed into a second one meanwhile.
    const bool several = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
    auto chooser = std::make_unique<Chooser>(this);
    chooser->dialog = GObjectPtr<GtkFileChooserNative>::adopt(
        gtk_file_chooser_native_new(_(several ? text_select_files : text_select_file), m_window,
                                    GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
    chooser->request = GObjectPtr<WebKitFileChooserRequest>::ref(request);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser->dialog.get());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser->dialog.get()), TRUE);
    gtk_file_chooser_set_select_multiple(files, several ? TRUE : FALSE);
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
        gtk_file_chooser_set_filter(files, filter);
    }
    if (const gchar* const* selected = webkit_file_chooser_request_get_selected_files(request);
        selected != nullptr && selected[0] != nullptr) {
        gtk_file_chooser_select_filename(files, selected[0]);
    }
    g_signal_connect(chooser->dialog.get(), "response", G_CALLBACK(on_chosen), this);
    GtkNativeDialog* shown = GTK_NATIVE_DIALOG(chooser->dialog.get());
    m_choosers.push_back(std::move(chooser));
    gtk_native_dialog_show(shown);
}

void DialogGate::chosen(GtkNativeDialog* dialog, int response) {
    const auto found = std::ranges::find_if(m_choosers, [dialog](const auto& chooser) {
        return GTK_NATIVE_DIALOG(chooser->dialog.get()) == dialog;
    });
    if (found == m_choosers.end()) {
        return;
    }
    // Taken out first: it goes when this returns, whatever the engine does with the answer.
    std::unique_ptr<Chooser> chooser = std::move(*found);
    m_choosers.erase(found);
    WebKitFileChooserRequest* request = chooser->request.get();
    if (response != GTK_RESPONSE_ACCEPT) {
        webkit_file_chooser_request_cancel(request);
        return;
    }
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> list;
    for (GSList* l = names; l != nullptr; l = l->next) {
        list.push_back(static_cast<const gchar*>(l->data));
    }
    list.push_back(nullptr);
    if (list.size() > 1) {
        webkit_file_chooser_request_select_files(request, list.data());
    } else {
        webkit_file_chooser_request_cancel(request);
    }
    g_slist_free_full(names, g_free);
}

void DialogGate::on_lock_changed(bool locked) {
    if (!locked) {
        return;
    }
    std::vector<std::unique_ptr<Chooser>> open;
    open.swap(m_choosers);
    for (const auto& chooser : open) {
        g_printerr("KorvaLUN: the page's file chooser is cancelled at the lock\n");
        webkit_file_chooser_request_cancel(chooser->request.get());
    }
}

}  // namespace korvalun::shell
