#pragma once

// What every dialog a page can bring up has in common: it opens clear of the pointer, and it
// never stands between the user and closing the window (Ctrl+W and Ctrl+Q in the dialog do
// what they do in the window; the dialog is not modal, so the close button works too).
#include <gtk/gtk.h>

namespace korvalun::shell {

// Call before the dialog is shown: makes it transient for parent, not modal, and moves it off
// the pointer if it would open under it; connects the close keys with parent as their data,
// so the dialog must not outlive parent.
void prepare_page_dialog(GtkWindow* dialog, GtkWindow* parent);

}  // namespace korvalun::shell
