#include "shell/around_page/lock/out_of_reach.h"

namespace korvalun::shell {
namespace {

// A document whose root has no box has nothing an accessibility client could be served,
// press or focus; also in every frame, and in each document loaded while locked.
constexpr const char* no_boxes = "html { display: none !important; }";

// An element without a box loses the focus. Where it was is noted as that happens, in a world
// of the window's own that the page's scripts do not share, and given back once the boxes are
// there again. Noted by the document itself rather than asked for at the lock: a script the
// window runs in the page takes away what the user's last press allows the page, and the
// page's question that follows the press waits for the unlock.
constexpr const char* focus_world = "korvalun-lock";
constexpr const char* note_focus = R"js(
var keptFocus = null;
addEventListener("focusout", function (event) {
  if (getComputedStyle(document.documentElement).display === "none") {
    keptFocus = event.target;
  }
}, true);
)js";
constexpr const char* give_focus_back = R"js(
if (keptFocus && keptFocus.isConnected) { keptFocus.focus(); }
keptFocus = null;
)js";

}  // namespace

OutOfReach::OutOfReach(WebKitWebView* view, WebKitUserContentManager* content)
    : m_view(view),
      m_content(content),
      m_sheet(webkit_user_style_sheet_new(no_boxes, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                          WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr)) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        note_focus, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, focus_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, script);
    webkit_user_script_unref(script);
}

OutOfReach::~OutOfReach() {
    if (m_applied) {
        webkit_user_content_manager_remove_style_sheet(m_content, m_sheet);
    }
    webkit_user_style_sheet_unref(m_sheet);
}

void OutOfReach::on_lock_changed(bool locked) {
    if (locked == m_applied) {
        return;
    }
    if (locked) {
        webkit_user_content_manager_add_style_sheet(m_content, m_sheet);
    } else {
        // The engine takes these in the order they are sent: the boxes are back by the time
        // the focus is given back.
        webkit_user_content_manager_remove_style_sheet(m_content, m_sheet);
        webkit_web_view_evaluate_javascript(m_view, give_focus_back, -1, focus_world, nullptr,
                                            nullptr, nullptr, nullptr);
    }
    m_applied = locked;
}

}  // namespace korvalun::shell
