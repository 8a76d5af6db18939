#pragma once

// A file chooser shown through the desktop portal (inside a sandbox, or with GTK_USE_PORTAL=1)
// is another process's window: hiding the toolkit's chooser has to close it there. GTK 3 asks
// the portal to with a Close method of the file chooser interface, which the portal does not
// have, and the dialog stays on the screen, usable, whatever the window does. The portal's
// way is the Close of the request the chooser was opened as: that is what reaches it.

namespace korvalun::shell {

// Once per process, on the session bus the toolkit speaks to the portal over: each such close
// goes to the portal as the close of its request. Harmless where nothing uses the portal.
void mend_portal_chooser_close();

}  // namespace korvalun::shell
