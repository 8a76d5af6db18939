/*
 * Loads the user's choices from a state file, keeps them in memory and lets the user change them
 * in a dialog. The store reads its file once, when it is made, and stays on the defaults if there
 * is nothing usable in it. The dialog fills its controls from the store whenever it is shown; a
 * change to a control goes through read_choices(), which updates the store first and then tells
 * the dialog's owner. The handlers must be off while the controls are filled, or filling them
 * would count as the user's choice.
 */
#include "shell/around_page/lock/preferences.h"

#include "shell/core/guarded.h"
#include "shell/platform/state_file.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

// What the dialog says, kept together.
constexpr const char* text_title = N_("Preferences");
// The underscore marks the letter that, with Alt, reaches the control; a translation needs one of
// its own.
constexpr const char* text_lock_after = N_("_Lock after no input for");
constexpr const char* text_hide_text = N_("_Always hide the text of notifications");
constexpr const char* text_hide_text_note =
    N_("Notifications then say only that there is one, also while the window is open.");
constexpr const char* text_disk_note =
    N_("The lock keeps a person at this computer out of the open window. What the program "
       "keeps on disk is not encrypted.");
constexpr const char* text_public = N_("_Public computer: keep nothing of a session");
constexpr const char* text_forget_after = N_("_Forget the session after no input for");
constexpr const char* text_public_note =
    N_("Nothing of a session is then kept on disk, and everything of it is forgotten when the "
       "window closes. Choosing it forgets this device at once; choosing it off applies from "
       "the next start.");

struct LockAfterChoice {
    LockAfter after;
    const char* label;
};

// N_ marks the labels for translation without translating them, so the table can be constant;
// times_combo() looks each one up when it builds a box.
constexpr LockAfterChoice lock_after_choices[] = {
    {LockAfter::never, N_("Never")},
    {LockAfter::minutes_5, N_("5 minutes")},
    {LockAfter::minutes_15, N_("15 minutes")},
    {LockAfter::minutes_60, N_("1 hour")},
};

PreferencesDialog* dialog_of(gpointer data) {
    return static_cast<PreferencesDialog*>(data);
}

// A combo box of the times the preferences offer, by their names in the file.
GtkComboBoxText* times_combo() {
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(gtk_combo_box_text_new());
    for (const auto& choice : lock_after_choices) {
        // The row's id is the time's name, which read_choices() parses back, so rows can be
        // reordered or translated without changing what is stored. The temporary string lives
        // until the call returns, and GTK keeps a copy.
        gtk_combo_box_text_append(combo, std::string(lock_after_name(choice.after)).c_str(),
                                  _(choice.label));
    }
    return combo;
}

// Serves both "changed" of the combo boxes and "toggled" of the check buttons, whose handlers take
// the same arguments. It is noexcept because no C++ exception may travel through GTK's C frames.
void on_changed(GtkWidget* /*widget*/, gpointer self) noexcept {
    guarded("saving the preferences", [&] { dialog_of(self)->read_choices(); });
}

void on_response(GtkDialog* /*dialog*/, gint /*response*/, gpointer self) noexcept {
    guarded("closing the preferences", [&] { dialog_of(self)->closed(); });
}

}  // namespace

// A missing file leaves the defaults and keeps the path, so the first set() creates the file. A
// damaged one also leaves the defaults, but the path is kept only if the damaged file was moved
// aside.
PreferencesStore::PreferencesStore(std::optional<std::string> file) : m_file(std::move(file)) {
    if (!m_file) {
        return;
    }
    const StateFile kept = read_state_file(*m_file);
    constexpr std::string_view follows_kept = "the preferences are the defaults";
    constexpr std::string_view follows_left = "choices made now are not kept";
    if (kept.status == StateFile::Status::damaged) {
        say_state_file_unusable(
            *m_file, kept.problem,
            kept.kept_as.empty() ? std::nullopt : std::optional<std::string>(kept.kept_as),
            follows_kept, follows_left);
    }
    if (kept.status == StateFile::Status::damaged && kept.kept_as.empty()) {
        // It could not be moved away: it may be the only copy of what the user chose, so
        // this run keeps its choices to itself.
        log::warn("app_lib", "The preferences file is damaged (" + kept.problem +
                                 ") and could not be set aside; using the defaults");
        // Without a path, set() changes the memory alone and cannot overwrite the damaged file.
        m_file.reset();
        return;
    }
    // Missing, or damaged and already moved aside: the path is free for the next save.
    if (kept.status != StateFile::Status::read) {
        return;
    }
    // The file could be read, but its text may still not parse; then it has to be set aside here,
    // since read_state_file() saw nothing wrong with it.
    if (auto read = parse_preferences(kept.text)) {
        m_preferences = *read;
        return;
    }
    const auto kept_as = set_aside_damaged(*m_file);
    say_state_file_unusable(*m_file, "not preferences of KorvaLUN", kept_as, follows_kept,
                            follows_left);
    if (kept_as) {
        log::warn("app_lib",
                  "The preferences file was damaged and is kept aside; using the "
                  "defaults");
    } else {
        // The same rule as above: what could not be moved away is not written over.
        m_file.reset();
    }
}

// Changes the values in memory and writes nothing by itself; m_forced then holds the choice on for
// the rest of the run.
void PreferencesStore::force_public_computer() {
    m_forced = true;
    m_preferences.public_computer = true;
}

void PreferencesStore::set(const Preferences& preferences) {
    m_preferences = preferences;
    // Once forced, a caller cannot switch it off: set() with public_computer false still stores
    // true.
    m_preferences.public_computer = preferences.public_computer || m_forced;
    if (m_file) {
        save_state_file(*m_file, preferences_text(m_preferences));
    }
}

PreferencesDialog::PreferencesDialog(GtkWindow* parent, PreferencesStore& store,
                                     std::function<void(const Preferences&)> changed)
    : m_parent(parent), m_store(store), m_changed(std::move(changed)) {}

// The controls belong to the dialog and are set together with it, so one null check covers them
// all. The handlers go first, so that nothing emitted during the destruction calls back into this
// object.
PreferencesDialog::~PreferencesDialog() {
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        g_signal_handlers_disconnect_by_data(m_lock_after, this);
        g_signal_handlers_disconnect_by_data(m_hide_text, this);
        g_signal_handlers_disconnect_by_data(m_public, this);
        g_signal_handlers_disconnect_by_data(m_forget_after, this);
        gtk_widget_destroy(m_dialog);
    }
}

void PreferencesDialog::show() {
    if (m_dialog == nullptr) {
        // No flags: the dialog is neither modal nor destroyed with its parent, so m_dialog stays
        // valid until the destructor. Being transient for the window is what lets
        // LockScreen::hide_dialogs() find it at the lock.
        m_dialog = gtk_dialog_new_with_buttons(_(text_title), m_parent,
                                               static_cast<GtkDialogFlags>(0), nullptr, nullptr);
        gtk_window_set_resizable(GTK_WINDOW(m_dialog), FALSE);
        GtkWidget* grid = gtk_grid_new();
        gtk_grid_set_row_spacing(GTK_GRID(grid), 12);
        gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
        gtk_container_set_border_width(GTK_CONTAINER(grid), 18);

        GtkWidget* label = gtk_label_new_with_mnemonic(_(text_lock_after));
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        m_lock_after = times_combo();
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), GTK_WIDGET(m_lock_after));
        gtk_grid_attach(GTK_GRID(grid), label, 0, 0, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(m_lock_after), 1, 0, 1, 1);

        m_hide_text = GTK_TOGGLE_BUTTON(gtk_check_button_new_with_mnemonic(_(text_hide_text)));
        gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(m_hide_text), 0, 1, 2, 1);
        // With no sibling, GTK_POS_BOTTOM places a child below the last row, so the order of the
        // calls is the order on the screen: the notes land in rows 2 and 3, the public computer
        // box in row 4, its time in row 5 and its note in row 6.
        const auto note = [grid](const char* text) {
            GtkWidget* line = gtk_label_new(_(text));
            gtk_label_set_line_wrap(GTK_LABEL(line), TRUE);
            gtk_label_set_max_width_chars(GTK_LABEL(line), 50);
            gtk_label_set_xalign(GTK_LABEL(line), 0);
            gtk_style_context_add_class(gtk_widget_get_style_context(line), "dim-label");
            gtk_grid_attach_next_to(GTK_GRID(grid), line, nullptr, GTK_POS_BOTTOM, 2, 1);
        };
        note(text_hide_text_note);
        note(text_disk_note);

        m_public = GTK_TOGGLE_BUTTON(gtk_check_button_new_with_mnemonic(_(text_public)));
        gtk_grid_attach_next_to(GTK_GRID(grid), GTK_WIDGET(m_public), nullptr, GTK_POS_BOTTOM, 2,
                                1);
        GtkWidget* forget_label = gtk_label_new_with_mnemonic(_(text_forget_after));
        gtk_widget_set_halign(forget_label, GTK_ALIGN_START);
        m_forget_after = times_combo();
        gtk_label_set_mnemonic_widget(GTK_LABEL(forget_label), GTK_WIDGET(m_forget_after));
        gtk_grid_attach_next_to(GTK_GRID(grid), forget_label, nullptr, GTK_POS_BOTTOM, 1, 1);
        gtk_grid_attach_next_to(GTK_GRID(grid), GTK_WIDGET(m_forget_after), forget_label,
                                GTK_POS_RIGHT, 1, 1);
        note(text_public_note);
        gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(m_dialog))), grid);
        gtk_widget_show_all(grid);
        g_signal_connect(m_dialog, "response", G_CALLBACK(on_response), this);
        // This handler returns TRUE, which stops GTK from destroying the dialog, so the kept
        // pointers remain good for the next show().
        g_signal_connect(m_dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    }
    // What the store holds now, without telling anyone of a change.
    g_signal_handlers_disconnect_by_data(m_lock_after, this);
    g_signal_handlers_disconnect_by_data(m_hide_text, this);
    g_signal_handlers_disconnect_by_data(m_public, this);
    g_signal_handlers_disconnect_by_data(m_forget_after, this);
    // A reference to the store, not a copy. With the handlers still on, setting the first box
    // would run read_choices() while the others show old values: a stored public_computer of true
    // would be overwritten by a box not yet ticked.
    const Preferences& now = m_store.get();
    gtk_combo_box_set_active_id(GTK_COMBO_BOX(m_lock_after),
                                std::string(lock_after_name(now.lock_after)).c_str());
    gtk_toggle_button_set_active(m_hide_text, now.notification_text_hidden ? TRUE : FALSE);
    gtk_toggle_button_set_active(m_public, now.public_computer ? TRUE : FALSE);
    // When forced, the box shows ticked and cannot be changed.
    gtk_widget_set_sensitive(GTK_WIDGET(m_public), m_store.public_computer_forced() ? FALSE : TRUE);
    gtk_combo_box_set_active_id(GTK_COMBO_BOX(m_forget_after),
                                std::string(lock_after_name(now.forget_after)).c_str());
    gtk_widget_set_sensitive(GTK_WIDGET(m_forget_after), now.public_computer ? TRUE : FALSE);
    // Connected after the filling, and disconnected at the start of the next show(), so repeated
    // shows do not stack up handlers and save twice.
    g_signal_connect(m_lock_after, "changed", G_CALLBACK(on_changed), this);
    g_signal_connect(m_hide_text, "toggled", G_CALLBACK(on_changed), this);
    g_signal_connect(m_public, "toggled", G_CALLBACK(on_changed), this);
    g_signal_connect(m_forget_after, "changed", G_CALLBACK(on_changed), this);
    gtk_window_present(GTK_WINDOW(m_dialog));
}

void PreferencesDialog::read_choices() {
    // Starts from a copy of the store's values, so anything without a control here keeps its
    // value.
    Preferences chosen = m_store.get();
    const char* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(m_lock_after));
    // With no active row the id is null, which must not reach the parser; a name it does not know
    // counts as never.
    chosen.lock_after = parse_lock_after(id != nullptr ? id : "").value_or(LockAfter::never);
    chosen.notification_text_hidden = gtk_toggle_button_get_active(m_hide_text) != FALSE;
    chosen.public_computer = gtk_toggle_button_get_active(m_public) != FALSE;
    const char* forget = gtk_combo_box_get_active_id(GTK_COMBO_BOX(m_forget_after));
    chosen.forget_after =
        parse_lock_after(forget != nullptr ? forget : "").value_or(LockAfter::never);
    // Before the early return, so the time follows the public computer box at once.
    gtk_widget_set_sensitive(GTK_WIDGET(m_forget_after), chosen.public_computer ? TRUE : FALSE);
    // Nothing differs, so nothing is written and nobody is told.
    if (chosen == m_store.get()) {
        return;
    }
    m_store.set(chosen);
    // Passes on what the store holds rather than what was chosen, since set() may have kept
    // public_computer on.
    m_changed(m_store.get());
}

// Hides without destroying. There is nothing to save or undo, as each change was stored when it
// was made.
void PreferencesDialog::closed() {
    gtk_widget_hide(m_dialog);
}

}  // namespace korvalun::shell
