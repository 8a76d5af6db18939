#pragma once

// The mouse's back and forward buttons go back and forward, as in browsers. They are the
// window's own and never reach the page: made before the record of the user's input, whose
// handler then never sees them as a press the page could be handling.
#include <webkit2/webkit2.h>

namespace korvalun::shell {

class SideButtons {
  public:
    explicit SideButtons(WebKitWebView* view);
    ~SideButtons();
    SideButtons(const SideButtons&) = delete;
    SideButtons& operator=(const SideButtons&) = delete;

  private:
    WebKitWebView* m_view;
};

}  // namespace korvalun::shell
