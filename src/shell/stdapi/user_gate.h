#pragma once

#include "shell/stdapi/handler.h"

// What a page must have before it may reach beyond its own window: the user's real press,
// the window's focus, a place inside the window. Each answers the text a refused page sees.
namespace korvalun::shell::stdapi {

// The window has the keyboard focus: the user is working in it now.
[[nodiscard]] Result<void> require_focus(Env& env);
// The page is handling a real button or key press on its webview, which came within about
// a second; a page's own events and claims do not count.
[[nodiscard]] Result<void> require_user_press(Env& env);
// The point (webview coordinates) lies inside the webview.
[[nodiscard]] Result<void> require_inside(Env& env, int x, int y);

}  // namespace korvalun::shell::stdapi
