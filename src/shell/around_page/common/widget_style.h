#pragma once

// The bars and notices the window lays over the page, with style sheets of their own.
#include <gtk/gtk.h>

#include <initializer_list>

namespace korvalun::shell {

// Gives each of widgets the rules of css (GTK applies a provider to the one widget it is
// added to, never to its children), and css_class to the first of them.
void style_widgets(const char* css, const char* css_class,
                   std::initializer_list<GtkWidget*> widgets);

// A bar as the window shows them: text, then buttons, styled by css with css_class on the
// bar. Hidden until shown; whoever packs it owns it.
GtkWidget* make_bar(const char* css, const char* css_class, GtkWidget* text,
                    std::initializer_list<GtkWidget*> buttons);

// A bar across the page, at its top or bottom (valign): text, then buttons, styled by css with
// css_class on the bar. Hidden until shown; the overlay owns it.
GtkWidget* add_overlay_bar(GtkOverlay* overlay, GtkAlign valign, const char* css,
                           const char* css_class, GtkWidget* text,
                           std::initializer_list<GtkWidget*> buttons);

}  // namespace korvalun::shell
