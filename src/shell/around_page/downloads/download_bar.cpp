#include "shell/around_page/downloads/download_bar.h"

#include <utility>

#include "shell/around_page/common/widget_style.h"
#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// What the bar's buttons say, in one place.
struct Labels {
    const char* allow = N_("_Allow");
    const char* cancel = N_("_Cancel");
    const char* open = N_("_Open");
    const char* reveal = N_("Show in _folder");
    const char* close = N_("Close");
};
constexpr Labels labels;

const char* bar_css = R"css(
.kl-downloads { background-color: #1f4e4a; color: #ffffff; }
.kl-downloads label { color: #ffffff; font-size: 11pt; }
)css";

}  // namespace

DownloadBar::DownloadBar(GtkOverlay* overlay, Actions actions) : m_actions(std::move(actions)) {
    GtkWidget* text = gtk_label_new("");
    // Wrapped, so that what the user can do and the figures are read whole; only a name too
    // long for three lines is cut, in its middle.
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(text), 3);
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
    gtk_label_set_selectable(GTK_LABEL(text), TRUE);
    gtk_widget_set_can_focus(text, FALSE);
    m_allow = gtk_button_new_with_mnemonic(_(labels.allow));
    m_cancel = gtk_button_new_with_mnemonic(_(labels.cancel));
    m_open = gtk_button_new_with_mnemonic(_(labels.open));
    m_reveal = gtk_button_new_with_mnemonic(_(labels.reveal));
    m_close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(m_close, _(labels.close));
    m_bar = add_overlay_bar(overlay, GTK_ALIGN_END, bar_css, "kl-downloads", text,
                            {m_allow, m_cancel, m_open, m_reveal, m_close});
    m_text = GTK_LABEL(text);
    for (GtkWidget* button : {m_allow, m_cancel, m_open, m_reveal, m_close}) {
        g_signal_connect(button, "clicked", G_CALLBACK(on_button), this);
    }
}

DownloadBar::~DownloadBar() {
    for (GtkWidget* button : {m_allow, m_cancel, m_open, m_reveal, m_close}) {
        g_signal_handlers_disconnect_by_data(button, this);
    }
}

void DownloadBar::on_button(GtkButton* button, gpointer self) noexcept {
    guarded("a download bar button", [&] {
        auto* bar = static_cast<DownloadBar*>(self);
        auto* widget = GTK_WIDGET(button);
        const std::function<void()>* action = nullptr;
        if (widget == bar->m_allow) {
            action = &bar->m_actions.allow;
        } else if (widget == bar->m_cancel) {
            action = &bar->m_actions.cancel;
        } else if (widget == bar->m_open) {
            action = &bar->m_actions.open;
        } else if (widget == bar->m_reveal) {
            action = &bar->m_actions.reveal;
        } else {
            bar->hide();
            return;
        }
        if (*action) {
            (*action)();
        }
    });
}

void DownloadBar::show(const std::string& text, Mode mode) {
    gtk_label_set_text(m_text, text.c_str());
    gtk_widget_set_visible(m_allow, mode == Mode::asking ? TRUE : FALSE);
    gtk_widget_set_visible(m_cancel, mode == Mode::asking || mode == Mode::running ? TRUE : FALSE);
    gtk_widget_set_visible(m_open, mode == Mode::saved ? TRUE : FALSE);
    gtk_widget_set_visible(m_reveal, mode == Mode::saved ? TRUE : FALSE);
    // A question is answered, not put away: downloads left waiting would keep the window busy.
    gtk_widget_set_visible(m_close, mode == Mode::asking ? FALSE : TRUE);
    gtk_widget_show(m_bar);
}

void DownloadBar::hide() {
    gtk_widget_hide(m_bar);
}

}  // namespace korvalun::shell
