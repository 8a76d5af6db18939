/*
 * Shows the program's facts in a non-modal dialog and fills in the folder sizes once they are
 * measured. show() creates the dialog if none is open, puts up a waiting text and starts the
 * measurement, whose result reaches measured() and replaces that text. The handlers and methods
 * share m_dialog: null means no dialog is open, and the "destroy" handler makes it so, which lets
 * the next show() build another.
 */
#include "shell/around_page/chrome/about_dialog.h"

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

std::string size_text(std::uint64_t bytes) {
    // "12.3 MB (12,345,678 bytes)": the exact count is the one the storage report gives.
    g_autofree char* text = g_format_size_full(bytes, G_FORMAT_SIZE_LONG_FORMAT);
    // The returned string copies the characters before g_autofree releases the buffer.
    return text;
}

void on_response(GtkDialog* dialog, gint /*response*/, gpointer /*self*/) noexcept {
    // Destroying the dialog emits "destroy", so on_destroy clears the pointer for this way of
    // closing too.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Closed by its button, Escape or the window manager, or gone with the window: made anew when
// it is opened again.
void on_destroy(GtkWidget* /*dialog*/, gpointer self) noexcept {
    guarded("closing the About dialog", [&] { static_cast<AboutDialog*>(self)->dialog_closed(); });
}

}  // namespace

std::string folders_text(const StorageFigures* figures, const std::string& failure) {
    // Null figures cover two states: an empty failure text means the measurement is still running,
    // any other is shown as the reason it failed.
    if (figures == nullptr) {
        return failure.empty()
                   ? std::string(_("Measuring the data folders…"))
                   : i18n::fill(_("The data folders could not be measured: %s"), {failure});
    }
    return i18n::fill(_("Data: %s"), {figures->data_dir}) + "\n" + size_text(figures->data_bytes) +
           "\n\n" + i18n::fill(_("Cache: %s"), {figures->cache_dir}) + "\n" +
           size_text(figures->cache_bytes);
}

AboutDialog::AboutDialog(GtkWindow* parent, AboutFacts facts)
    : m_parent(parent), m_facts(std::move(facts)) {}

AboutDialog::~AboutDialog() {
    if (m_dialog != nullptr) {
        // Disconnected first, so that the destroy below does not call dialog_closed() on an object
        // already being destructed.
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        gtk_widget_destroy(GTK_WIDGET(m_dialog));
    }
}

void AboutDialog::show() {
    if (m_dialog == nullptr) {
        m_dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
        gtk_window_set_transient_for(GTK_WINDOW(m_dialog), m_parent);
        // Not modal: it only tells, and closing the window must still close the program.
        gtk_window_set_destroy_with_parent(GTK_WINDOW(m_dialog), TRUE);
        gtk_about_dialog_set_program_name(m_dialog, m_facts.name.c_str());
        gtk_about_dialog_set_version(m_dialog, m_facts.version.c_str());
        gtk_about_dialog_set_website(m_dialog, m_facts.address.c_str());
        gtk_about_dialog_set_website_label(m_dialog, m_facts.address.c_str());
        gtk_about_dialog_set_license_type(m_dialog, GTK_LICENSE_CUSTOM);
        gtk_about_dialog_set_license(m_dialog, m_facts.licence.c_str());
        gtk_about_dialog_set_wrap_license(m_dialog, TRUE);
        // The icon is borrowed from the parent window, so no reference is released here.
        if (GdkPixbuf* icon = gtk_window_get_icon(m_parent); icon != nullptr) {
            gtk_about_dialog_set_logo(m_dialog, icon);
        }
        g_signal_connect(m_dialog, "response", G_CALLBACK(on_response), this);
        g_signal_connect(m_dialog, "destroy", G_CALLBACK(on_destroy), this);
    }
    // A dialog that is already open also goes back to the waiting text, since each show() measures
    // again.
    gtk_about_dialog_set_comments(m_dialog, folders_text(nullptr, "").c_str());
    gtk_window_present(GTK_WINDOW(m_dialog));
    if (m_facts.figures) {
        // The callback holds a bare this, so it checks the weak pointer before using it. If only
        // the dialog was closed, the object still exists and measured() drops the result.
        std::weak_ptr<int> alive = m_alive;
        m_facts.figures(m_facts.config, [this, alive](Result<StorageFigures> figures) {
            if (alive.lock()) {
                guarded("showing the data folders' size", [&] { measured(std::move(figures)); });
            }
        });
    }
}

void AboutDialog::dialog_closed() {
    m_dialog = nullptr;
}

void AboutDialog::measured(Result<StorageFigures> figures) {
    if (m_dialog == nullptr) {
        return;
    }
    const std::string text =
        figures ? folders_text(&*figures, "") : folders_text(nullptr, figures.error().message);
    gtk_about_dialog_set_comments(m_dialog, text.c_str());
}

}  // namespace korvalun::shell
