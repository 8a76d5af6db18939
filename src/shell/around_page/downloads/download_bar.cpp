#include "shell/around_page/downloads/download_bar.h"

#include <utility>

#include "shell/around_page/common/widget_style.h"
#include "shell/core/dialog_place.h"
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
    const char* back = N_("Show the _download");
};
constexpr Labels labels;

const char* bar_css = R"css(
.kl-downloads { background-color: #1f4e4a; color: #ffffff; }
.kl-downloads label { color: #ffffff; font-size: 11pt; }
.kl-downloads progressbar text { color: #ffffff; }
)css";

// Set for the end-to-end tests, which read the bar's progress on standard error.
constexpr const char* tell_tests_variable = "KORVALUN_TEST_DOWNLOAD_BAR";

}  // namespace

DownloadBar::DownloadBar(GtkOverlay* overlay, Actions actions)
    : m_actions(std::move(actions)),
      m_overlay(overlay),
      m_tell_tests(g_getenv(tell_tests_variable) != nullptr),
      m_arming([this](bool sensitive) {
          gtk_widget_set_sensitive(m_allow, sensitive ? TRUE : FALSE);
          if (sensitive && m_tell_tests) {
              g_printerr("KorvaLUN: download bar: Allow takes input\n");
          }
      }) {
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
    GtkWidget* progress = gtk_progress_bar_new();
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(progress), TRUE);
    gtk_widget_set_no_show_all(progress, TRUE);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(column), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), progress, FALSE, FALSE, 0);
    m_allow = gtk_button_new_with_mnemonic(_(labels.allow));
    m_cancel = gtk_button_new_with_mnemonic(_(labels.cancel));
    m_open = gtk_button_new_with_mnemonic(_(labels.open));
    m_reveal = gtk_button_new_with_mnemonic(_(labels.reveal));
    m_close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(m_close, _(labels.close));
    // A screen reader names the button by what it does, as the tooltip does for the eye.
    atk_object_set_name(gtk_widget_get_accessible(m_close), _(labels.close));
    m_bar = add_overlay_bar(overlay, GTK_ALIGN_END, bar_css, "kl-downloads", column,
                            {m_allow, m_cancel, m_open, m_reveal, m_close});
    style_widgets(bar_css, "kl-downloads-text", {text, progress});
    m_text = GTK_LABEL(text);
    m_progress = GTK_PROGRESS_BAR(progress);
    // Small, in the corner where the bar was: the page keeps its room, and the download its
    // way back.
    m_back = gtk_button_new_with_mnemonic(_(labels.back));
    gtk_widget_set_halign(m_back, GTK_ALIGN_END);
    gtk_widget_set_valign(m_back, GTK_ALIGN_END);
    gtk_widget_set_margin_end(m_back, 8);
    gtk_widget_set_margin_bottom(m_back, 8);
    gtk_widget_set_no_show_all(m_back, TRUE);
    gtk_overlay_add_overlay(overlay, m_back);
    for (GtkWidget* button : {m_allow, m_cancel, m_open, m_reveal, m_close, m_back}) {
        g_signal_connect(button, "clicked", G_CALLBACK(on_button), this);
    }
}

DownloadBar::~DownloadBar() {
    for (GtkWidget* button : {m_allow, m_cancel, m_open, m_reveal, m_close, m_back}) {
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
        } else if (widget == bar->m_back) {
            bar->bring_back();
            return;
        } else if (bar->m_mode == Mode::running) {
            bar->put_away();
            return;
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
    gtk_widget_hide(GTK_WIDGET(m_progress));
    show_bar(text, mode);
}

void DownloadBar::show_progress(const std::string& text, std::optional<double> fraction,
                                const std::string& figures) {
    if (fraction) {
        gtk_progress_bar_set_fraction(m_progress, *fraction);
    } else {
        gtk_progress_bar_pulse(m_progress);
    }
    gtk_progress_bar_set_text(m_progress, figures.c_str());
    // A screen reader reads the line's value as a share only: the sizes and the time left
    // are its name.
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(m_progress)), figures.c_str());
    gtk_widget_show(GTK_WIDGET(m_progress));
    show_bar(text, Mode::running);
    if (m_tell_tests) {
        g_printerr("KorvaLUN: download bar %s: progress %.3f: %s\n",
                   m_put_away ? "put away" : "shown", fraction.value_or(-1.0), figures.c_str());
    }
}

void DownloadBar::show_bar(const std::string& text, Mode mode) {
    gtk_label_set_text(m_text, text.c_str());
    const bool asks_anew = mode == Mode::asking && (!m_shown || m_mode != Mode::asking);
    gtk_widget_set_visible(m_allow, mode == Mode::asking ? TRUE : FALSE);
    gtk_widget_set_visible(m_cancel, mode == Mode::asking || mode == Mode::running ? TRUE : FALSE);
    gtk_widget_set_visible(m_open, mode == Mode::saved ? TRUE : FALSE);
    gtk_widget_set_visible(m_reveal, mode == Mode::saved ? TRUE : FALSE);
    // A question is answered, not put away: downloads left waiting would keep the window busy.
    gtk_widget_set_visible(m_close, mode == Mode::asking ? FALSE : TRUE);
    m_mode = mode;
    m_shown = true;
    if (asks_anew) {
        // The question the page caused comes up where the user's next press is not, and its
        // Allow waits a moment: a double click on something the page put there saves nothing.
        place_question();
        m_arming.start();
    } else if (mode != Mode::asking) {
        m_arming.stop();
        gtk_widget_set_valign(m_bar, GTK_ALIGN_END);
    }
    // Progress of a download the user put away stays out of sight; news of another kind (it
    // was saved, it failed, a question) brings the bar back.
    if (mode == Mode::running && m_put_away) {
        return;
    }
    m_put_away = false;
    gtk_widget_hide(m_back);
    gtk_widget_show(m_bar);
}

void DownloadBar::place_question() {
    GtkWidget* overlay = GTK_WIDGET(m_overlay);
    GtkWidget* top = gtk_widget_get_toplevel(overlay);
    GdkWindow* window = gtk_widget_get_window(top);
    GdkDisplay* display = gtk_widget_get_display(top);
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    BarEdge edge = BarEdge::bottom;
    if (window != nullptr && pointer != nullptr) {
        int px = 0;
        int py = 0;
        gdk_window_get_device_position(window, pointer, &px, &py, nullptr);
        int ox = 0;
        int oy = 0;
        (void)gtk_widget_translate_coordinates(overlay, top, 0, 0, &ox, &oy);
        GtkAllocation page{};
        gtk_widget_get_allocation(overlay, &page);
        int height = 0;
        gtk_widget_get_preferred_height(m_bar, nullptr, &height);
        edge = question_bar_edge({ox, oy, page.width, page.height}, height, px, py);
    }
    gtk_widget_set_valign(m_bar, edge == BarEdge::top ? GTK_ALIGN_START : GTK_ALIGN_END);
    if (m_tell_tests) {
        g_printerr("KorvaLUN: download bar asks at the %s; Allow waits\n",
                   edge == BarEdge::top ? "top" : "bottom");
    }
}

void DownloadBar::put_away() {
    m_put_away = true;
    gtk_widget_hide(m_bar);
    gtk_widget_show(m_back);
    if (m_tell_tests) {
        g_printerr("KorvaLUN: download bar put away\n");
    }
}

void DownloadBar::bring_back() {
    m_put_away = false;
    gtk_widget_hide(m_back);
    gtk_widget_show(m_bar);
    if (m_tell_tests) {
        g_printerr("KorvaLUN: download bar shown again\n");
    }
}

void DownloadBar::hide() {
    m_arming.stop();
    m_shown = false;
    m_put_away = false;
    gtk_widget_hide(m_back);
    gtk_widget_hide(m_bar);
}

}  // namespace korvalun::shell
