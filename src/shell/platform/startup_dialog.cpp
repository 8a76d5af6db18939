#include "shell/platform/startup_dialog.h"
#include "support/i18n.h"

#include <gtk/gtk.h>

namespace korvalun::shell {
namespace {

// What the dialog says, kept together.
constexpr const char* dialog_title = N_("KorvaLUN cannot start");
constexpr const char* dialog_text = N_("KorvaLUN cannot save your data");
constexpr const char* dialog_advice =
    N_("KorvaLUN starts only where it can save what you enter, so that nothing is lost. Check that "
       "the disk is not full or read-only and that the folder belongs to you, then start KorvaLUN "
       "again.");
constexpr const char* close_label = N_("_Close");

}  // namespace

void tell_startup_failure(const std::string& problem) {
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        return;  // no display: standard error is all there is
    }
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_NONE, "%s", _(dialog_text));
    // The problem as the check words it, with a capital: "The data folder … cannot be used: …".
    std::string detail = problem;
    if (!detail.empty()) {
        detail[0] = g_ascii_toupper(detail[0]);
    }
    detail += ".\n\n";
    detail += _(dialog_advice);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), _(dialog_title));
    gtk_dialog_add_button(GTK_DIALOG(dialog), _(close_label), GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    (void)gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace korvalun::shell
