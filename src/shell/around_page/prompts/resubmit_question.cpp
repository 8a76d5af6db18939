/*
 * Puts a navigation that would send a form again on hold until the user answers.
 * on_navigation_allowed() keeps the engine's decision in m_pending and show() opens the dialog;
 * its response runs through on_response() to answer(), which uses or ignores the decision and
 * takes the dialog down. While the window is locked, m_pending is set with no dialog, and
 * on_unlocked() picks it up from there.
 */
#include "shell/around_page/prompts/resubmit_question.h"

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// What the question says, kept together.
constexpr const char* question_title = N_("Send the Form Again?");
constexpr const char* question_text = N_("Send the form again?");
constexpr const char* question_detail =
    N_("This page was made from a form you sent. Showing it again sends the form once more, which "
       "can record the same entry twice. Cancel keeps what you see and sends nothing.");
constexpr const char* cancel_label = N_("_Cancel");
constexpr const char* send_label = N_("_Send Again");

// Only the send button gives GTK_RESPONSE_ACCEPT; Cancel, Escape and closing the dialog give other
// codes and so count as no.
void on_response(GtkDialog* /*dialog*/, gint response, gpointer self) noexcept {
    guarded("the resubmission question",
            [&] { static_cast<ResubmitQuestion*>(self)->answer(response == GTK_RESPONSE_ACCEPT); });
}

}  // namespace

ResubmitQuestion::ResubmitQuestion(GtkWindow* window, LockState& lock)
    : m_window(window), m_lock(lock) {
    m_lock.add(*this);
}

ResubmitQuestion::~ResubmitQuestion() {
    m_lock.remove(*this);
    // The dialog can go with its window without a response, so a decision may still be held here;
    // it is refused, and no form is sent.
    if (m_pending) {
        webkit_policy_decision_ignore(m_pending.get());
        m_pending.reset();
    }
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        // The weak pointer is registered on the address of m_dialog, so it must come off before
        // that member goes.
        g_object_remove_weak_pointer(G_OBJECT(m_dialog), reinterpret_cast<gpointer*>(&m_dialog));
        gtk_widget_destroy(m_dialog);
    }
}

bool ResubmitQuestion::on_navigation_allowed(const NavigationStep& step) {
    if (!step.sends_form_again) {
        return false;
    }
    if (m_pending) {
        webkit_policy_decision_ignore(step.decision);
        return true;
    }
    // Sent only if the user says so.
    m_pending = GObjectPtr<WebKitPolicyDecision>::ref(step.decision);
    if (!m_lock.holds("the question before a form is sent again")) {
        show();
    }
    return true;
}

void ResubmitQuestion::on_unlocked() {
    // A dialog already open is left alone, so one held decision never gets two questions.
    if (m_pending && m_dialog == nullptr) {
        show();
    }
}

void ResubmitQuestion::show() {
    // Not modal: the window can always be closed, and closing it sends nothing.
    GtkWidget* dialog =
        gtk_message_dialog_new(m_window, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "%s", _(question_text));
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", _(question_detail));
    gtk_window_set_title(GTK_WINDOW(dialog), _(question_title));
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), _(cancel_label), GTK_RESPONSE_CANCEL, _(send_label),
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Enter keeps things as they are: sending again takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
    m_dialog = dialog;
    // It goes with the window, which may be before this does.
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&m_dialog));
    gtk_widget_show_all(dialog);
}

void ResubmitQuestion::answer(bool send) {
    if (m_pending) {
        if (send) {
            webkit_policy_decision_use(m_pending.get());
        } else {
            webkit_policy_decision_ignore(m_pending.get());
        }
        m_pending.reset();
    }
    if (m_dialog != nullptr) {
        GtkWidget* dialog = m_dialog;
        g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&m_dialog));
        m_dialog = nullptr;
        g_signal_handlers_disconnect_by_data(dialog, this);
        gtk_widget_destroy(dialog);
    }
}

}  // namespace korvalun::shell
