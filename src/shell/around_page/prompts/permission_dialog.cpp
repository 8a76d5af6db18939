#include "shell/around_page/prompts/permission_dialog.h"

#include "shell/around_page/common/page_dialog.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// What the dialog says, in one place (the question itself comes with its feature).
constexpr const char* text_title = N_("Permission request");
constexpr const char* text_kept =
    N_("KorvaLUN remembers your answer for %s. Deleting KorvaLUN's data folder forgets it.");
constexpr const char* text_deny = N_("_Deny");
constexpr const char* text_allow = N_("_Allow");

PermissionDialog* self_of(gpointer data) {
    return static_cast<PermissionDialog*>(data);
}

void on_response(GtkDialog* /*dialog*/, int response, gpointer self) noexcept {
    try {
        self_of(self)->respond(response);
    } catch (...) {
        // The answer could not be kept: the requests are refused when their owner goes.
    }
}

// Closed by the window manager: an answer of no choice, and the dialog is ours to destroy.
gboolean on_delete(GtkWidget* dialog, GdkEvent* /*event*/, gpointer /*self*/) noexcept {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    return TRUE;
}

void set_buttons_sensitive(GtkWidget* dialog, bool sensitive) {
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT,
                                      sensitive ? TRUE : FALSE);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT,
                                      sensitive ? TRUE : FALSE);
}

}  // namespace

PermissionDialog::PermissionDialog(GtkWindow* parent, const std::string& host, Feature feature,
                                   Done done)
    : m_dialog(gtk_message_dialog_new(parent, GtkDialogFlags{}, GTK_MESSAGE_QUESTION,
                                      GTK_BUTTONS_NONE, "%s",
                                      feature_question(feature, host).c_str())),
      m_arming([dialog = m_dialog](bool sensitive) { set_buttons_sensitive(dialog, sensitive); }),
      m_done(std::move(done)) {
    // Our own reference: the dialog is destroyed and released here, and only here (it goes
    // before the window does, with whatever owns this).
    g_object_ref(m_dialog);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m_dialog), "%s",
                                             i18n::fill(_(text_kept), {host}).c_str());
    gtk_window_set_title(GTK_WINDOW(m_dialog), _(text_title));
    gtk_dialog_add_buttons(GTK_DIALOG(m_dialog), _(text_deny), GTK_RESPONSE_REJECT, _(text_allow),
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Nothing is allowed by a key pressed without looking.
    gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_REJECT);
    g_signal_connect(m_dialog, "response", G_CALLBACK(on_response), this);
    g_signal_connect(m_dialog, "delete-event", G_CALLBACK(on_delete), this);
    prepare_page_dialog(GTK_WINDOW(m_dialog), parent);
    gtk_widget_show_all(m_dialog);
    m_arming.start();
}

PermissionDialog::~PermissionDialog() {
    m_arming.stop();
    g_signal_handlers_disconnect_by_data(m_dialog, this);
    gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
}

void PermissionDialog::respond(int response) {
    if (!m_done) {
        return;
    }
    std::optional<Answer> answer;
    if (response == GTK_RESPONSE_ACCEPT) {
        answer = Answer::granted;
    } else if (response == GTK_RESPONSE_REJECT) {
        answer = Answer::denied;
    }
    // Escape or the dialog's close button decide nothing for later. The dialog goes away
    // now, whatever the owner does.
    gtk_widget_hide(m_dialog);
    Done done = std::move(m_done);
    m_done = nullptr;
    done(answer);  // may destroy this
}

}  // namespace korvalun::shell
