#include "shell/around_page/lock/unlock_form.h"

#include "shell/core/guarded.h"
#include "shell/core/lock_rules.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

constexpr const char* text_password = N_("Password");
constexpr const char* text_unlock = N_("_Unlock");
constexpr const char* text_checking = N_("Checking…");
// The lock is kept across a new start, so starting again is no way out either.
constexpr const char* text_no_user =
    N_("The system does not say who you are: this window cannot be unlocked.");

// Wide enough for the longest of the cover's own texts in two or three lines; the field and
// the button take the same width, so a longer text never moves them.
constexpr int text_width_chars = 44;
// The lines each text has, whether it says anything or not.
constexpr int message_lines = 2;
constexpr int status_lines = 3;

UnlockForm* form_of(gpointer data) {
    return static_cast<UnlockForm*>(data);
}

void on_unlock(GtkWidget* /*widget*/, gpointer self) noexcept {
    guarded("unlocking the window", [&] { form_of(self)->unlock_asked(); });
}

gboolean on_countdown(gpointer self) noexcept {
    guarded("counting down the unlock's wait", [&] { form_of(self)->countdown_tick(); });
    return G_SOURCE_REMOVE;
}

GtkLabel* text_label(int lines) {
    GtkLabel* label = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_line_wrap(label, TRUE);
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_width_chars(label, text_width_chars);
    gtk_label_set_max_width_chars(label, text_width_chars);
    gtk_label_set_justify(label, GTK_JUSTIFY_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(label), GTK_ALIGN_START);
    // Its lines are kept free while it is empty, so that the cover does not jump when a
    // text comes or goes.
    std::string sample = "X";
    for (int i = 1; i < lines; ++i) {
        sample += "\nX";
    }
    PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(label), sample.c_str());
    int height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &height);
    g_object_unref(layout);
    gtk_widget_set_size_request(GTK_WIDGET(label), -1, height);
    return label;
}

std::int64_t now_us() {
    return g_get_monotonic_time();
}

}  // namespace

UnlockForm::UnlockForm(SignInCheck check, std::function<void()> on_accepted)
    : m_check(std::move(check)), m_on_accepted(std::move(on_accepted)) {
    m_password = GTK_ENTRY(gtk_entry_new());
    gtk_entry_set_visibility(m_password, FALSE);
    gtk_entry_set_input_purpose(m_password, GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_placeholder_text(m_password, _(text_password));
    gtk_entry_set_width_chars(m_password, 24);
    gtk_entry_set_activates_default(m_password, FALSE);
    // A placeholder is gone once something is typed; a screen reader names the field by this.
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(m_password)), _(text_password));
    m_unlock_button = gtk_button_new_with_mnemonic(_(text_unlock));
    gtk_style_context_add_class(gtk_widget_get_style_context(m_unlock_button), "suggested-action");
    // A click leaves the keyboard in the field, where the next try is typed.
    gtk_widget_set_focus_on_click(m_unlock_button, FALSE);
    m_field = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(m_field), GTK_WIDGET(m_password), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_field), m_unlock_button, FALSE, FALSE, 0);
    // Shown only while locked: the window's showing everything must not bring it up.
    gtk_widget_show_all(m_field);
    gtk_widget_hide(m_field);
    gtk_widget_set_no_show_all(m_field, TRUE);
    g_object_ref_sink(m_field);
    m_message = text_label(message_lines);
    m_status = text_label(status_lines);
    // The cover's word first, and right under it what the system's check says (a fingerprint
    // reader waiting for a finger).
    m_texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_pack_start(GTK_BOX(m_texts), GTK_WIDGET(m_status), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_texts), GTK_WIDGET(m_message), FALSE, FALSE, 0);
    g_signal_connect(m_password, "activate", G_CALLBACK(on_unlock), this);
    g_signal_connect(m_unlock_button, "clicked", G_CALLBACK(on_unlock), this);
    update_button();
}

UnlockForm::~UnlockForm() {
    *m_alive = false;
    if (m_countdown_source != 0) {
        g_source_remove(m_countdown_source);
    }
    g_signal_handlers_disconnect_by_data(m_unlock_button, this);
    g_signal_handlers_disconnect_by_data(m_password, this);
    g_object_unref(m_field);
}

void UnlockForm::locked() {
    gtk_entry_set_text(m_password, "");
    show_message("");
    if (m_check.user.empty()) {
        show_status(_(text_no_user));
    } else if (m_countdown_source == 0 && !m_checking) {
        show_status("");
    }
    update_button();
    gtk_widget_show(m_field);
    gtk_widget_grab_focus(GTK_WIDGET(m_password));
}

void UnlockForm::unlocked() {
    gtk_widget_hide(m_field);
    m_failures = 0;
    gtk_entry_set_text(m_password, "");
    show_message("");
    show_status("");
}

void UnlockForm::unlock_asked() {
    // While a check runs or the wait after a wrong one counts down, what is typed stays in
    // the field for the next try, and the countdown on the cover says why nothing happens.
    if (m_checking || m_countdown_source != 0 || m_check.user.empty()) {
        return;
    }
    const char* typed = gtk_entry_get_text(m_password);
    if (typed == nullptr || *typed == '\0') {
        return;
    }
    // Taken into a buffer of its own, and out of the entry at once (its buffer wipes what it
    // drops): a password left in a widget is a password left in memory.
    auto password = std::make_shared<Secret>(typed);
    gtk_entry_set_text(m_password, "");
    m_checking = true;
    update_button();
    show_message("");
    show_status(_(text_checking));
    std::weak_ptr<bool> alive = m_alive;
    const auto still = [alive] {
        const auto held = alive.lock();
        return held && *held;
    };
    const bool started = start_sign_in_check(
        m_check, password,
        [this, still](const std::string& text) {
            if (still()) {
                message(text);
            }
        },
        [this, still](SignInResult result) {
            if (still()) {
                checked(result);
            }
        });
    if (!started) {
        password->wipe();
        checked(SignInResult::unavailable);
    }
}

void UnlockForm::message(const std::string& text) {
    // Only while the check that said it runs: a late word must not stand beside the next
    // try's.
    if (m_checking) {
        show_message(sign_in_message(text));
    }
}

void UnlockForm::checked(SignInResult result) {
    m_checking = false;
    const UnlockAnswer answer = unlock_answer(result);
    if (answer.unlocks) {
        update_button();
        m_on_accepted();
        return;
    }
    if (answer.counts_as_wrong) {
        ++m_failures;
        g_printerr("KorvaLUN: the password was not accepted\n");
        if (const std::int64_t delay = unlock_delay_ms(m_failures); delay > 0) {
            start_wait(delay);
            return;
        }
    }
    show_status(_(answer.text));
    update_button();
    gtk_widget_grab_focus(GTK_WIDGET(m_password));
}

void UnlockForm::start_wait(std::int64_t ms) {
    m_wait_until_us = now_us() + ms * 1000;
    countdown_tick();
    gtk_widget_grab_focus(GTK_WIDGET(m_password));
}

void UnlockForm::countdown_tick() {
    m_countdown_source = 0;
    const std::int64_t remaining_ms = (m_wait_until_us - now_us() + 999) / 1000;
    if (remaining_ms <= 0) {
        update_button();
        show_status(_(unlock_answer(SignInResult::wrong_password).text));
        return;
    }
    show_status(wait_text(wait_seconds_shown(remaining_ms)));
    m_countdown_source = g_timeout_add(static_cast<guint>(next_countdown_change_ms(remaining_ms)),
                                       on_countdown, this);
    update_button();
}

void UnlockForm::update_button() {
    const bool ready = !m_checking && m_countdown_source == 0 && !m_check.user.empty();
    gtk_widget_set_sensitive(m_unlock_button, ready ? TRUE : FALSE);
}

void UnlockForm::show_status(const std::string& text) {
    gtk_label_set_text(m_status, text.c_str());
    // What the cover says, for whoever reads the program's standard error (the tests): the
    // cover's own words and the system's, never anything typed.
    if (!text.empty()) {
        g_printerr("KorvaLUN: the lock says: %s\n", text.c_str());
    }
}

void UnlockForm::show_message(const std::string& text) {
    gtk_label_set_text(m_message, text.c_str());
    if (!text.empty()) {
        g_printerr("KorvaLUN: the sign-in check says: %s\n", text.c_str());
    }
}

}  // namespace korvalun::shell
