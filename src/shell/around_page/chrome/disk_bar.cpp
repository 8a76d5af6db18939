/*
 * Turns the disk watch's figures into a warning bar that is built on the first warning, then
 * hidden and shown again as needed. Figures reach show_figures through the watch's callback, and
 * it acts only when the judged state differs from m_state. The button asks the same watch for
 * another look.
 */
#include "shell/around_page/chrome/disk_bar.h"

#include "shell/around_page/common/widget_style.h"
#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// Only marked for translation here; build() looks the translation up at run time.
constexpr const char* check_label = N_("_Check again");
constexpr const char* room_again_line = "KorvaLUN: the data folder's disk takes writes again";

const char* bar_css = R"css(
.kl-disk { background-color: #8a1c1c; }
.kl-disk label { color: #ffffff; font-size: 12pt; }
)css";

void on_check(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("the disk bar", [&] { static_cast<DiskBar*>(self)->check_now(); });
}

}  // namespace

DiskBar::DiskBar(GtkBox* box, const std::optional<std::string>& data_dir) : m_box(box) {
    // Without a folder m_watch stays null, and check_now() then does nothing.
    if (data_dir) {
        m_watch = std::make_unique<DiskWatch>(
            *data_dir, [this](const DiskFigures& figures) { show_figures(figures); });
    }
}

DiskBar::~DiskBar() {
    // The watch's callback holds a bare this, so the watch goes before anything else.
    m_watch.reset();
    if (m_bar != nullptr) {
        g_signal_handlers_disconnect_by_data(m_bar, this);
    }
}

void DiskBar::build() {
    if (m_bar != nullptr) {
        return;
    }
    GtkWidget* text = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_widget_set_margin_start(text, 8);
    GtkWidget* check = gtk_button_new_with_mnemonic(_(check_label));
    gtk_widget_set_valign(check, GTK_ALIGN_CENTER);
    m_bar = make_bar(bar_css, "kl-disk", text, {check});
    gtk_box_pack_start(m_box, m_bar, FALSE, FALSE, 0);
    // Packing puts the bar after the box's earlier children; position 0 lifts it above them.
    gtk_box_reorder_child(m_box, m_bar, 0);
    g_signal_connect(check, "clicked", G_CALLBACK(on_check), this);
    m_text = GTK_LABEL(text);
}

void DiskBar::show_figures(const DiskFigures& figures) {
    const DiskState state = judge_disk(figures, m_state);
    // Repeated figures with the same verdict neither touch the bar nor print another line.
    if (state == m_state) {
        return;
    }
    m_state = state;
    const std::string words = disk_warning(state);
    if (words.empty()) {
        if (m_bar != nullptr) {
            gtk_widget_hide(m_bar);
        }
        g_printerr("%s\n", room_again_line);
        return;
    }
    build();
    // words stays untranslated as the lookup key, so the label is translated and the printed line
    // is not.
    gtk_label_set_text(m_text, _(words.c_str()));
    gtk_widget_show(m_bar);
    // For whoever reads the program's output, as the other bars write theirs; the words name
    // no folder and nothing the user entered.
    g_printerr("KorvaLUN: %s\n", words.c_str());
}

void DiskBar::check_now() {
    if (m_watch) {
        m_watch->look();
    }
}

}  // namespace korvalun::shell
