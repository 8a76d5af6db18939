/*
 * Sorts load errors into failure kinds and builds the translated words the failure page shows for
 * them. A kind, usually from classify_failure, picks the row of text in wording, tells whether
 * tries go on without the user, and decides what may be said about a form that was being sent.
 * Texts are only marked with N_ where they are defined; the functions that return them translate
 * first and put the host in afterwards. No state is kept here: the caller passes in the network
 * state and the seconds left each time.
 */
#include "shell/core/load_failure.h"

#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// Both pointers refer to untranslated string literals, so a Wording owns nothing and can be copied
// freely. It has to go through _() before it is shown.
struct Wording {
    const char* heading;  // with %s for the host where it says one
    const char* body;
};

// Each body has exactly one %s, for the host, while some headings have none. The switch has no
// default, so that a compiler can warn about a kind without words; `other` and a value outside the
// enum end at the general text after it.
Wording wording(FailureKind kind) {
    switch (kind) {
        case FailureKind::offline:
            return {N_("No network connection"),
                    N_("KorvaLUN could not reach %s because this computer is not connected to a "
                       "network. Check the Wi-Fi or the network cable.")};
        case FailureKind::name_not_found:
            return {N_("Cannot find %s"),
                    N_("The address %s could not be looked up. The network may be down, or it may "
                       "want you to sign in first, as many public and venue networks do: open a "
                       "web browser to sign in.")};
        case FailureKind::refused:
            return {N_("%s is not answering"),
                    N_("The server %s refused the connection. It may be down or restarting. Your "
                       "data on this computer is safe.")};
        case FailureKind::reset:
            return {N_("The connection to %s was lost"),
                    N_("The connection to %s broke off before the page arrived. The network may be "
                       "unstable.")};
        case FailureKind::proxy:
            return {N_("The proxy server is not working"),
                    N_("KorvaLUN could not reach %s through the proxy server set on this computer. "
                       "Check the proxy settings, or ask whoever runs this network.")};
        // The 30 seconds are part of the translated sentence, not a value put in, so a different
        // time limit needs a new text here and in the translations.
        case FailureKind::timed_out:
            return {N_("%s is taking too long"),
                    N_("The server %s did not answer within 30 seconds. It may be very busy, or "
                       "the network may be very slow.")};
        // Neither classify_failure nor classify_io returns this kind or process_gone; a caller
        // that wants these words has to name the kind itself.
        case FailureKind::server_error:
            return {N_("%s is having a problem"),
                    N_("The server %s answered with an error and no page. This is usually brief.")};
        case FailureKind::unreadable:
            return {N_("The answer from %s could not be read"),
                    N_("What %s sent back was not a page KorvaLUN could show. The server or "
                       "something on the network between may be faulty.")};
        case FailureKind::certificate:
            return {N_("The connection to %s is not secure"),
                    N_("The certificate that %s presented could not be verified, so KorvaLUN did "
                       "not open the page. This happens when the computer's date and time are "
                       "wrong, or when the network you are on (a venue, hotel or workplace Wi-Fi) "
                       "intercepts secure connections. Check the clock, try another network, then "
                       "press Try again.")};
        case FailureKind::process_gone:
            return {N_("The page stopped working"),
                    N_("The page from %s stopped unexpectedly twice in a row. Press Try again to "
                       "load it once more.")};
        case FailureKind::other:
            break;
    }
    return {N_("The page could not be loaded"),
            N_("KorvaLUN could not load the page from %s. Check the network connection.")};
}

// What the form page says, kept together here. The first paragraph of the failure's own
// wording says what happened; these say what became of the form.
constexpr const char* form_not_sent_heading = N_("Your form was not sent");
// Shown only when request_never_reached_server is true for the kind. The flat statement that
// nothing reached the host is only as good as that list.
constexpr const char* form_not_sent_body =
    N_("What you entered has not reached %s and is still in the form on this computer. When "
       "the server answers again, KorvaLUN shows the form once more: check it and send it again "
       "yourself.");
constexpr const char* form_unknown_heading = N_("Your form may not have been sent");
constexpr const char* form_unknown_body =
    N_("KorvaLUN cannot tell whether %s received what you entered. It is still in the form on "
       "this computer: when the server answers again, KorvaLUN shows the form once more. Check "
       "in the application whether it was saved before you send it again, so that nothing is "
       "recorded twice.");
constexpr const char* form_wait_network =
    N_("KorvaLUN will show the form again as soon as the network is back. It never sends a form "
       "by itself.");
constexpr const char* form_checking = N_("KorvaLUN is checking whether the server answers again.");

// Looks at the io code alone. Codes that call for the same advice share a kind, and an unlisted
// one becomes `other` with the general text.
FailureKind classify_io(LoadError::Io io) {
    switch (io) {
        case LoadError::Io::refused:
            return FailureKind::refused;
        // These two give offline even though classify_failure comes here only when the network is
        // reported as available.
        case LoadError::Io::network_unreachable:
        case LoadError::Io::host_unreachable:
            return FailureKind::offline;
        case LoadError::Io::timed_out:
            return FailureKind::timed_out;
        // Both mean that the connection ended before the answer was complete, so they get the
        // words for a connection that broke off.
        case LoadError::Io::connection_closed:
        case LoadError::Io::partial_input:
            return FailureKind::reset;
        case LoadError::Io::proxy:
            return FailureKind::proxy;
        case LoadError::Io::invalid_data:
            return FailureKind::unreadable;
        case LoadError::Io::other:
            break;
    }
    return FailureKind::other;
}

}  // namespace

FailureKind classify_failure(const LoadError& error, bool network_available) {
    // Comes before the error itself is looked at: a lookup that fails without a network would
    // otherwise be blamed on the name, as name_not_found.
    if (!network_available) {
        return FailureKind::offline;
    }
    switch (error.domain) {
        case LoadError::Domain::resolver:
            return FailureKind::name_not_found;
        case LoadError::Domain::tls:
            return FailureKind::certificate;
        case LoadError::Domain::io:
            return classify_io(error.io);
        case LoadError::Domain::http_library:
            // The HTTP library's own errors are about what came back: a broken or unparsable
            // answer.
            return FailureKind::unreadable;
        case LoadError::Domain::other:
            break;
    }
    return FailureKind::other;
}

bool retries_by_itself(FailureKind kind) {
    // Written as exceptions, so a kind added to the enum is tried again by itself unless it is
    // named here.
    return kind != FailureKind::certificate && kind != FailureKind::process_gone;
}

FailureText failure_text(FailureKind kind, std::string_view host, bool will_retry) {
    const Wording words = wording(kind);
    FailureText text{i18n::fill(_(words.heading), {host}), i18n::fill(_(words.body), {host})};
    if (will_retry) {
        // With network_up false, retry_note returns its sentence about waiting for the network at
        // once; the kind and the 0 seconds are not read.
        text.body += "\n\n" + retry_note({kind, false, 0});
    }
    return text;
}

// The order of the checks matters: seconds_left says something only while the network is up, and 0
// stands for a try under way, not for a countdown that reads "0 seconds".
std::string retry_note(const RetryCountdown& countdown) {
    if (!countdown.network_up) {
        return _(
            "KorvaLUN will try again by itself as soon as the network is back, or you can "
            "try again now.");
    }
    // An error answer or one that could not be read came from a server that was reached.
    const bool reached =
        countdown.kind == FailureKind::server_error || countdown.kind == FailureKind::unreadable;
    // The two sentences are translated apart: each stands on its own.
    std::string note = reached ? "" : _("The network is up, but the server could not be reached.");
    // For a server that was reached there is no first sentence, and the note must not begin with a
    // space.
    if (!note.empty()) {
        note += ' ';
    }
    if (countdown.seconds_left == 0) {
        return note + _("KorvaLUN is trying again now.");
    }
    const unsigned left = countdown.seconds_left;
    // `left` is used twice: as a number it selects the singular or plural sentence, and as text it
    // fills the %s. In English 1 takes the first form and 12 the second.
    note += i18n::fill(P_("KorvaLUN will try again by itself in %s second, or you can try again "
                          "now.",
                          "KorvaLUN will try again by itself in %s seconds, or you can try again "
                          "now.",
                          left),
                       {i18n::number(left)});
    return note;
}

bool request_never_reached_server(FailureKind kind) {
    switch (kind) {
        case FailureKind::offline:
        case FailureKind::name_not_found:
        case FailureKind::refused:
        case FailureKind::proxy:
        // The certificate is checked during the TLS handshake, before any HTTP request is sent, so
        // a form cannot have gone out yet.
        case FailureKind::certificate:
            return true;
        // Kinds that leave doubt belong here. A wrong true would tell users that their form was
        // not sent, and sending it again could record the entry twice.
        case FailureKind::reset:
        case FailureKind::timed_out:
        case FailureKind::server_error:
        case FailureKind::unreadable:
        case FailureKind::process_gone:
        case FailureKind::other:
            break;
    }
    return false;
}

// Replaces the kind's own heading but keeps its body as the first paragraph. For refused, the page
// reads "Your form was not sent", then that the server refused the connection, then that the
// entries are still in the form; for timed_out the heading becomes "Your form may not have been
// sent".
FailureText form_failure_text(FailureKind kind, std::string_view host) {
    const bool not_sent = request_never_reached_server(kind);
    FailureText text{_(not_sent ? form_not_sent_heading : form_unknown_heading),
                     i18n::fill(_(wording(kind).body), {host})};
    // The second paragraph names the host too, so it is filled separately before it is joined on.
    text.body += "\n\n" + i18n::fill(_(not_sent ? form_not_sent_body : form_unknown_body), {host});
    return text;
}

// Checks in the same order as retry_note but does not read `kind`: the note speaks of checking the
// server, whatever went wrong before.
std::string form_retry_note(const RetryCountdown& countdown) {
    if (!countdown.network_up) {
        return _(form_wait_network);
    }
    if (countdown.seconds_left == 0) {
        return _(form_checking);
    }
    const unsigned left = countdown.seconds_left;
    return i18n::fill(P_("KorvaLUN will check whether the server answers again in %s second. It "
                         "never sends a form by itself.",
                         "KorvaLUN will check whether the server answers again in %s seconds. It "
                         "never sends a form by itself.",
                         left),
                      {i18n::number(left)});
}

std::string failure_host(std::string_view uri, const url::Url& home) {
    auto parsed = url::Url::parse(uri);
    // An address can parse and still have no host, as about:blank does, so both are checked before
    // falling back to the home address.
    if (parsed && !parsed->hostname().empty()) {
        return parsed->host();
    }
    return home.host();
}

bool is_empty_error_answer(unsigned status, std::optional<std::int64_t> declared_length) {
    // An empty optional never equals 0, so an answer without a declared length gives false. Status
    // 502 with length 0 gives true, and 204 with length 0 gives false.
    return status >= 400 && declared_length == 0;
}

}  // namespace korvalun::shell
