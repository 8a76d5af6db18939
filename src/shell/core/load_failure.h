#pragma once

// Why a main-frame load failed, and what the failure page says about it, as plain values:
// the toolkit side reads the engine's error into LoadError and shows the text it is given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace korvalun::shell {

enum class FailureKind {
    offline,
    name_not_found,
    refused,
    reset,
    proxy,
    timed_out,
    server_error,
    unreadable,
    certificate,
    process_gone,
    other,
};

// The engine's error, as far as the failure page tells kinds apart.
struct LoadError {
    enum class Domain { resolver, tls, io, http_library, other };
    enum class Io {
        refused,
        network_unreachable,
        host_unreachable,
        timed_out,
        connection_closed,
        partial_input,
        proxy,
        invalid_data,
        other,
    };
    Domain domain = Domain::other;
    Io io = Io::other;  // for the io domain
};

[[nodiscard]] FailureKind classify_failure(const LoadError& error, bool network_available);

// Whether KorvaLUN tries a failure of this kind again by itself, on a timer and when the
// network comes back; the others wait for the user.
[[nodiscard]] bool retries_by_itself(FailureKind kind);

struct FailureText {
    std::string heading;
    std::string body;
};

// Plain words, for people on festival and outreach networks: what happened, to which host,
// and what they can do about it. `will_retry` adds that KorvaLUN tries again by itself.
[[nodiscard]] FailureText failure_text(FailureKind kind, std::string_view host, bool will_retry);

// Whether a load that failed so had certainly not reached the server with its request: the
// server was never connected to. After the others (a connection that broke, no answer in
// time, an error answer) the server may well have had what was sent.
[[nodiscard]] bool request_never_reached_server(FailureKind kind);

// What the failure page says when the load that failed was sending a form: whether it was
// sent, that what the user entered is still in the form, and that sending again is theirs.
[[nodiscard]] FailureText form_failure_text(FailureKind kind, std::string_view host);

// Where KorvaLUN's own tries stand while the failure page is up.
struct RetryCountdown {
    FailureKind kind = FailureKind::other;
    bool network_up = false;
    unsigned seconds_left = 0;  // before the next try; 0 while a try is under way
};

// The last paragraph of the failure page while KorvaLUN tries again by itself. With the
// network down it waits for the network; with the network up the network is not to blame,
// so it says the server could not be reached and counts down to the next try.
[[nodiscard]] std::string retry_note(const RetryCountdown& countdown);

// The same for a form that was not sent: KorvaLUN only waits for the server to answer again
// and then shows the form; it never sends the form itself.
[[nodiscard]] std::string form_retry_note(const RetryCountdown& countdown);

// The host the page names: the failed address's, or the hosted one's when it has none.
[[nodiscard]] std::string failure_host(std::string_view uri, const url::Url& home);

// An error status with nothing in it would leave a blank window: a failure of the server,
// shown and tried again like one. Only an answer that declares it has no body
// (Content-Length: 0) counts; one sent without a length may well have words of the server's
// own in it, which are kept.
[[nodiscard]] bool is_empty_error_answer(unsigned status,
                                         std::optional<std::int64_t> declared_length);

}  // namespace korvalun::shell
