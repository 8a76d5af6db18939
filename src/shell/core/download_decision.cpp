/*
 * Decides from a response's plain facts whether it is saved, dropped or left to the engine.
 * decide_response looks at the data address first, then the frame, the status and last the type,
 * so a data answer never reaches the page-type test. lets_data_link_through judges the link itself
 * and shares no state with it.
 */
#include "shell/core/download_decision.h"

#include "url/text.h"

namespace korvalun::shell {
namespace {

// Only text is lowered, so lower must be given in lower case.
bool same_ascii_lower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (url::ascii_lower(static_cast<unsigned char>(text[i])) !=
            static_cast<unsigned char>(lower[i])) {
            return false;
        }
    }
    return true;
}

bool is_page_type(std::string_view mime) {
    return same_ascii_lower(mime, "text/html") || same_ascii_lower(mime, "application/xhtml+xml");
}

bool is_attachment(std::string_view disposition) {
    while (disposition.starts_with(' ')) {
        disposition.remove_prefix(1);
    }
    // Compares just the first ten characters, so "attachment; filename=a.csv" matches too.
    return same_ascii_lower(disposition.substr(0, 10), "attachment");
}

}  // namespace

ResponseAction decide_response(const ResponseFacts& response) {
    if (response.data_address) {
        return response.main_frame ? ResponseAction::download : ResponseAction::ignore;
    }
    if (!response.main_frame) {
        return ResponseAction::leave_to_engine;
    }
    const unsigned status = response.status;
    const bool has_content =
        status == 0 || (status >= 200 && status < 300 && status != 204 && status != 205);
    if (!has_content) {
        return ResponseAction::leave_to_engine;
    }
    // An empty type is no page type either, so such an answer is saved.
    if (!is_page_type(response.mime_type) || is_attachment(response.content_disposition)) {
        return ResponseAction::download;
    }
    return ResponseAction::leave_to_engine;
}

bool lets_data_link_through(std::string_view scheme, bool link_clicked, bool user_gesture) {
    return scheme == "data" && link_clicked && user_gesture;
}

}  // namespace korvalun::shell
