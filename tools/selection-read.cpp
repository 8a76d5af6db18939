// Prints the text of an X selection, for the end-to-end tests: what a user would paste after
// selecting text in one of the program's dialogs.
//
//     selection-read primary|clipboard
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 ||
        (std::strcmp(argv[1], "primary") != 0 && std::strcmp(argv[1], "clipboard") != 0)) {
        std::fprintf(stderr, "usage: selection-read primary|clipboard\n");
        return 2;
    }
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        std::fprintf(stderr, "selection-read: no display\n");
        return 1;
    }
    GtkClipboard* selection = gtk_clipboard_get(
        std::strcmp(argv[1], "primary") == 0 ? GDK_SELECTION_PRIMARY : GDK_SELECTION_CLIPBOARD);
    g_autofree char* text = gtk_clipboard_wait_for_text(selection);
    if (text != nullptr) {
        std::fputs(text, stdout);
    }
    return 0;
}
