#pragma once

// Which answers become downloads, as plain values: the toolkit side reads the engine's
// response into ResponseFacts and applies the action.
#include <string_view>

namespace korvalun::shell {

struct ResponseFacts {
    bool main_frame = false;    // the main resource of the top-level frame
    bool data_address = false;  // the answer's address is a data: URL
    unsigned status = 0;        // 0 for answers without HTTP (data:, file:)
    std::string_view mime_type;
    std::string_view content_disposition;  // empty when the answer has none
};

enum class ResponseAction {
    leave_to_engine,  // shown as a page, or whatever the engine does with it
    download,
    ignore,
};

// A top-level answer that is not a page (a CSV, a PDF, an archive) would replace the
// application with no way back: it is saved instead. An error status stays a failed load,
// and "no content" leaves the page where it is. A data: answer is only ever let through for
// a link the user clicked, and is saved, never shown: a page made of a link's text must not
// stand in for ours.
[[nodiscard]] ResponseAction decide_response(const ResponseFacts& response);

// A data: link the user clicked is let through to become a download (a link with a download
// attribute); its answer is never shown (see decide_response).
[[nodiscard]] bool lets_data_link_through(std::string_view scheme, bool link_clicked,
                                          bool user_gesture);

}  // namespace korvalun::shell
