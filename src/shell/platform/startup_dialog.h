#pragma once

// A start-up that cannot go on because the program's folders cannot be written: when there is
// a display, a dialog says so (started from the desktop's menu, nobody sees standard error)
// and what to do; the caller then ends the program as before.
#include <string>

namespace korvalun::shell {

// Shows problem in a dialog and waits until the user closes it; does nothing without a
// display.
void tell_startup_failure(const std::string& problem);

}  // namespace korvalun::shell
