#pragma once

// While the window is locked nothing of the page is within reach of anything on the desktop.
// The cover takes it off the screen and from the keyboard and mouse, but the page's objects
// stay on the accessibility bus, served by the engine's web process itself: a screen reader
// (or any program there) that found them before the lock could go on reading the page's text
// and pressing its buttons behind the cover. So at the lock the page's documents lose their
// boxes (a style sheet of the user's level, which no rule of the page can override): the
// engine then drops every object it served for them, and a press on one held from before
// reaches nothing. Their scripts, timers and downloads go on; the boxes come back at the
// unlock, and with them the page's objects, for a screen reader to find again, and the focus
// to the field the user left it in.
#include <webkit2/webkit2.h>

#include "shell/around_page/common/window_hooks.h"

namespace korvalun::shell {

class OutOfReach final : public WindowHooks {
  public:
    // view and its content manager outlive this.
    OutOfReach(WebKitWebView* view, WebKitUserContentManager* content);
    ~OutOfReach() override;
    OutOfReach(const OutOfReach&) = delete;
    OutOfReach& operator=(const OutOfReach&) = delete;

    void on_lock_changed(bool locked) override;

  private:
    WebKitWebView* m_view;
    WebKitUserContentManager* m_content;
    WebKitUserStyleSheet* m_sheet;
    bool m_applied = false;
};

}  // namespace korvalun::shell
