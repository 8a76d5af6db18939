#pragma once

// The window's reload (F5, Ctrl+R, the menu): through the load guard, so that a failed
// address is tried again at once, or, for a page that is not responding, by ending its
// process, since a hung process never gets to a reload.
#include "shell/around_page/page_load/hang_bar.h"
#include "shell/around_page/page_load/load_guard.h"

namespace korvalun::shell {

void reload_page(HangBar& hang, LoadGuard& load);

}  // namespace korvalun::shell
