// Which of the engine's answers and navigations become downloads: the window's one way into
// the downloads, before anything else decides.
#include "shell/around_page/downloads/download_text.h"
#include "shell/around_page/downloads/downloads.h"
#include "shell/core/download_decision.h"

namespace korvalun::shell {

using namespace download_text;

// Gathers what the engine knows of the answer into plain facts, lets the free function of the same
// name choose, and carries that choice out on the decision.
bool Downloads::decide_response(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    if (response == nullptr) {
        return false;
    }
    const char* uri = webkit_uri_response_get_uri(response);
    const char* mime = webkit_uri_response_get_mime_type(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    // An answer that did not come over HTTP may have no headers, so a missing set counts the same
    // as no Content-Disposition.
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // Filled by position, so the order must follow the fields of ResponseFacts; absent strings
    // become empty ones.
    const ResponseFacts facts{
        webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE,
        uri != nullptr && g_str_has_prefix(uri, "data:"),
        webkit_uri_response_get_status_code(response),
        mime != nullptr ? mime : "",
        disposition != nullptr ? disposition : "",
    };
    // The shell:: is needed: inside the class the bare name finds this method instead.
    switch (shell::decide_response(facts)) {
        case ResponseAction::download:
            // The engine then emits download-started on its context, where on_started picks the
            // download up.
            webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
            return true;
        case ResponseAction::ignore:
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
            return true;
        case ResponseAction::leave_to_engine:
            break;
    }
    return false;
}

// Settles every data: target here, by use or ignore; any other scheme returns false with the
// decision untouched.
bool Downloads::decide_navigation(const NavigationStep& step) {
    const url::Url& target = step.target;
    WebKitNavigationAction* action = step.action;
    WebKitPolicyDecision* decision = step.decision;
    if (target.scheme() != "data") {
        return false;
    }
    // Without an action there is no click to judge, so the target falls through to the refusal.
    if (action != nullptr &&
        lets_data_link_through(target.scheme(),
                               webkit_navigation_action_get_navigation_type(action) ==
                                   WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
                               webkit_navigation_action_is_user_gesture(action) != FALSE)) {
        webkit_policy_decision_use(decision);  // becomes a download, never a page
        return true;
    }
    // Said like every other download the page started by itself and did not get.
    g_printerr("KorvaLUN: %s\n", download_texts.log_refused);
    webkit_policy_decision_ignore(decision);
    return true;
}

}  // namespace korvalun::shell
