/*
 * Collects the web view's sign-in challenges in a list and answers them together from one dialog.
 * A challenge that passes the checks is held in m_waiting; the dialog opens for it at once, or at
 * the unlock if the lock holds it back. The user's response empties the list, closes the dialog
 * and gives every held request the same credential, or null on cancel. A request the engine
 * cancels leaves the list, and the dialog closes with the last one. Everything held must be
 * answered before the object goes, which the destructor sees to.
 */
#include "shell/around_page/prompts/http_auth.h"

#include <algorithm>
#include <string>

#include "shell/around_page/common/page_dialog.h"
#include "shell/core/origin.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// What the dialog says, in one place.
constexpr const char* text_title = N_("Sign in");
constexpr const char* text_heading = N_("%s asks you to sign in");
constexpr const char* text_realm = N_("The server says: “%s”");
constexpr const char* text_retry = N_("The name or password was not accepted. Try again.");
constexpr const char* text_not_kept = N_("KorvaLUN does not keep what you type here.");
// In these labels the underscore marks the letter that works with Alt. N_ merely marks text for
// translation; the lookup happens through _() when the dialog is built.
constexpr const char* text_name = N_("_Name");
constexpr const char* text_password = N_("_Password");
constexpr const char* text_cancel = N_("_Cancel");
constexpr const char* text_sign_in = N_("_Sign In");

// The server's realm is its own text of any length: shown whole up to a few lines, and never
// wide enough to push the buttons off a small window.
constexpr int realm_width_chars = 48;
constexpr int realm_lines = 3;

HttpAuth* self_of(gpointer data) {
    return static_cast<HttpAuth*>(data);
}

// Returning TRUE tells WebKit the request is taken care of, even when the answer comes later. An
// exception must not leave through GLib's C frames, so it ends here as a refusal.
gboolean on_authenticate(WebKitWebView* /*view*/, WebKitAuthenticationRequest* request,
                         gpointer self) noexcept {
    try {
        self_of(self)->handle(request);
    } catch (...) {
        webkit_authentication_request_authenticate(request, nullptr);
    }
    return TRUE;
}

void on_cancelled(WebKitAuthenticationRequest* request, gpointer self) noexcept {
    self_of(self)->drop(request);
}

void on_response(GtkDialog* /*dialog*/, int response, gpointer self) noexcept {
    self_of(self)->respond(response);
}

// Closing the window counts as Cancel. TRUE keeps GTK from destroying the dialog itself, since
// close_dialog does that and still needs the entries.
gboolean on_delete(GtkWidget* dialog, GdkEvent* /*event*/, gpointer /*self*/) noexcept {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return TRUE;
}

// DEFAULT is accepted along with the named password schemes; a scheme not listed here falls to the
// refusal.
bool asks_for_password(WebKitAuthenticationScheme scheme) {
    switch (scheme) {
        case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
            return true;
        default:
            return false;  // certificates, PINs, server trust: nothing a name and password answer
    }
}

// The port is shown only when it tells something: port 8443 on host "h" gives "h:8443", while 443
// or 0 (none known) gives "h". A null host gives an empty name.
std::string host_of(WebKitAuthenticationRequest* request) {
    const char* host = webkit_authentication_request_get_host(request);
    std::string text = host != nullptr ? host : "";
    const guint port = webkit_authentication_request_get_port(request);
    if (port != 0 && port != 443) {
        text += ":" + std::to_string(port);
    }
    return text;
}

GtkWidget* wrapped_label(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // WORD_CHAR also breaks inside a word, so a long host name or realm without spaces still keeps
    // to the width.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), realm_width_chars);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

GtkEntry* labelled_entry(GtkGrid* grid, int row, const char* label_text) {
    GtkWidget* label = gtk_label_new_with_mnemonic(label_text);
    gtk_label_set_xalign(GTK_LABEL(label), 1);
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_hexpand(entry, TRUE);
    // Enter in either field triggers the dialog's default response, which open_dialog sets to Sign
    // In.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    // The label names the entry for screen readers too.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
    gtk_grid_attach(grid, label, 0, row, 1, 1);
    gtk_grid_attach(grid, entry, 1, row, 1, 1);
    return GTK_ENTRY(entry);
}

std::string formatted(const char* format, const std::string& value) {
    return i18n::fill(format, {value});
}

}  // namespace

HttpAuth::HttpAuth(GtkWindow* window, WebKitWebView* view, const url::Url& hosted, LockState& lock)
    : m_window(window), m_view(view), m_hosted(hosted), m_lock(lock) {
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), this);
    m_lock.add(*this);
}

HttpAuth::~HttpAuth() {
    // Leaving the lock's list and disconnecting from the view come first, so that neither an
    // unlock nor a new challenge can reach an object being taken apart.
    m_lock.remove(*this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    close_dialog();
    for (const auto& request : m_waiting) {
        // The request may outlive this object, and its handler carries this as data. Disconnecting
        // also keeps drop from changing the list during the loop.
        g_signal_handlers_disconnect_by_data(request.get(), this);
        webkit_authentication_request_authenticate(request.get(), nullptr);
    }
}

// The cheap checks on proxy and scheme come first, then the origin must match the hosted one. A
// missing origin, or one without a text form, is refused.
bool HttpAuth::may_ask(WebKitAuthenticationRequest* request) const {
    if (webkit_authentication_request_is_for_proxy(request) != FALSE ||
        !asks_for_password(webkit_authentication_request_get_scheme(request))) {
        return false;
    }
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    if (origin == nullptr) {
        return false;
    }
    g_autofree char* text = webkit_security_origin_to_string(origin);
    // The getter hands over a reference, released here once the text has been taken from it.
    webkit_security_origin_unref(origin);
    return text != nullptr && is_hosted_origin(text, m_hosted);
}

void HttpAuth::handle(WebKitAuthenticationRequest* request) {
    // Whatever the user answers lives for this session only.
    webkit_authentication_request_set_can_save_credentials(request, FALSE);
    if (!may_ask(request)) {
        // As if the program knew no sign-in: the resource gets the server's refusal.
        webkit_authentication_request_authenticate(request, nullptr);
        return;
    }
    g_signal_connect(request, "cancelled", G_CALLBACK(on_cancelled), this);
    // The reference keeps the request alive until it is answered or dropped. If a dialog is
    // already open, the request just joins the list: three more arriving meanwhile make four, all
    // settled by one response.
    m_waiting.push_back(GObjectPtr<WebKitAuthenticationRequest>::ref(request));
    if (m_dialog == nullptr && !m_lock.holds("a sign-in")) {
        open_dialog(request);
    }
}

void HttpAuth::on_unlocked() {
    // A dialog opened before the lock is kept as it is; otherwise the oldest waiting request
    // supplies the host and realm shown.
    if (m_dialog == nullptr && !m_waiting.empty()) {
        open_dialog(m_waiting.front().get());
    }
}

// Must be called only while m_dialog is null, as both callers check; a second call would lose the
// first dialog and its reference.
void HttpAuth::open_dialog(WebKitAuthenticationRequest* request) {
    m_dialog =
        gtk_dialog_new_with_buttons(_(text_title), m_window, GtkDialogFlags{}, _(text_cancel),
                                    GTK_RESPONSE_CANCEL, _(text_sign_in), GTK_RESPONSE_OK, nullptr);
    g_object_ref(m_dialog);  // destroyed and released in close_dialog, and only there
    gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(m_dialog), FALSE);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    GtkWidget* heading = wrapped_label(formatted(_(text_heading), host_of(request)));
    gtk_style_context_add_class(gtk_widget_get_style_context(heading), "title");
    gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
    const char* realm = webkit_authentication_request_get_realm(request);
    if (realm != nullptr && *realm != '\0') {
        GtkWidget* said = wrapped_label(formatted(_(text_realm), realm));
        // GTK applies the line limit only to a label that both wraps and ellipsizes, so the two
        // settings belong together.
        gtk_label_set_lines(GTK_LABEL(said), realm_lines);
        gtk_label_set_ellipsize(GTK_LABEL(said), PANGO_ELLIPSIZE_END);
        // The whole text stays readable where it is cut.
        gtk_widget_set_tooltip_text(said, realm);
        gtk_box_pack_start(GTK_BOX(box), said, FALSE, FALSE, 0);
    }
    if (webkit_authentication_request_is_retry(request) != FALSE) {
        gtk_box_pack_start(GTK_BOX(box), wrapped_label(_(text_retry)), FALSE, FALSE, 0);
    }
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    m_name = labelled_entry(GTK_GRID(grid), 0, _(text_name));
    m_password = labelled_entry(GTK_GRID(grid), 1, _(text_password));
    gtk_entry_set_visibility(m_password, FALSE);
    gtk_entry_set_input_purpose(m_password, GTK_INPUT_PURPOSE_PASSWORD);
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), wrapped_label(_(text_not_kept)), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(m_dialog))), box);

    g_signal_connect(m_dialog, "response", G_CALLBACK(on_response), this);
    g_signal_connect(m_dialog, "delete-event", G_CALLBACK(on_delete), this);
    // Only the contents are shown here; the dialog itself stays hidden until it has been prepared
    // and the name field has the focus.
    gtk_widget_show_all(box);
    prepare_page_dialog(GTK_WINDOW(m_dialog), m_window);
    gtk_widget_grab_focus(GTK_WIDGET(m_name));
    gtk_widget_show(m_dialog);
}

void HttpAuth::close_dialog() {
    if (m_dialog == nullptr) {
        return;
    }
    // The typed password leaves the widget before the widget goes.
    gtk_entry_set_text(m_password, "");
    // Disconnected before the destroy, so that tearing the dialog down cannot come back as another
    // response.
    g_signal_handlers_disconnect_by_data(m_dialog, this);
    gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
    m_dialog = nullptr;
    m_name = nullptr;
    m_password = nullptr;
}

void HttpAuth::respond(int response) {
    // The list is taken over before anything is answered, so a challenge arriving during the loop
    // starts a fresh list instead of changing the one being walked.
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    WebKitCredential* credential = nullptr;
    if (response == GTK_RESPONSE_OK && m_dialog != nullptr) {
        // The fields must be read before close_dialog, which blanks the password and clears both
        // pointers. Any response but OK leaves the credential null.
        credential =
            webkit_credential_new(gtk_entry_get_text(m_name), gtk_entry_get_text(m_password),
                                  WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    }
    close_dialog();
    for (const auto& request : waiting) {
        g_signal_handlers_disconnect_by_data(request.get(), this);
        // Without a credential the load goes on with the server's refusal (its own page of
        // explanation), as a browser shows it when the user cancels.
        webkit_authentication_request_authenticate(request.get(), credential);
    }
    // One credential serves every request in the loop, so it is freed once, after the last.
    if (credential != nullptr) {
        webkit_credential_free(credential);
    }
}

void HttpAuth::drop(WebKitAuthenticationRequest* request) {
    g_signal_handlers_disconnect_by_data(request, this);
    std::erase_if(m_waiting, [request](const auto& held) { return held.get() == request; });
    // Other requests still waiting keep the dialog open, with what the user has typed so far. With
    // no dialog open, as under the lock, close_dialog does nothing.
    if (m_waiting.empty()) {
        close_dialog();
    }
}

}  // namespace korvalun::shell
