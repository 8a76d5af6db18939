#pragma once

// What counts as the person at the window doing something, for what waits for a time
// without input (the lock, a public computer's session).
#include <gtk/gtk.h>

namespace korvalun::shell {

// A key pressed, a click, the pointer moved, a scroll or a touch.
[[nodiscard]] bool is_users_act(const GdkEvent* event);

}  // namespace korvalun::shell
