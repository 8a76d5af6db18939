#pragma once

// The user's choices for the lock and the notifications, kept with the program's other state
// in its data folder, and the small dialog that changes them (reached from the primary menu).
// A choice applies at once and is saved at once.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_rules.h"

namespace korvalun::shell {

class PreferencesStore final : public WindowHooks {
  public:
    // file: where the choices are kept; nothing keeps them for this run only. A file that
    // is not a preferences file is set aside, and the defaults hold.
    explicit PreferencesStore(std::optional<std::string> file);

    [[nodiscard]] const Preferences& get() const { return m_preferences; }
    // Whether notifications always show only that there is one, never the page's text.
    [[nodiscard]] bool notification_text_hidden() const {
        return m_preferences.notification_text_hidden;
    }
    void set(const Preferences& preferences);
    // A build for public terminals: every session is a public computer's, whatever the file
    // says, and the choice cannot be undone in the dialog.
    void force_public_computer();
    [[nodiscard]] bool public_computer_forced() const { return m_forced; }
    // "Forget this device" keeps them: they protect the device (when it locks, what a
    // notification shows, whether a session is kept), and say nothing of the person who
    // used it.

  private:
    std::optional<std::string> m_file;
    Preferences m_preferences;
    bool m_forced = false;
};

class PreferencesDialog {
  public:
    // changed hears every new choice, after the store has it.
    PreferencesDialog(GtkWindow* parent, PreferencesStore& store,
                      std::function<void(const Preferences&)> changed);
    ~PreferencesDialog();
    PreferencesDialog(const PreferencesDialog&) = delete;
    PreferencesDialog& operator=(const PreferencesDialog&) = delete;

    void show();
    // Entry points of the toolkit callbacks.
    void read_choices();
    void closed();

  private:
    GtkWindow* m_parent;
    PreferencesStore& m_store;
    std::function<void(const Preferences&)> m_changed;
    GtkWidget* m_dialog = nullptr;  // made when first shown
    GtkComboBoxText* m_lock_after = nullptr;
    GtkToggleButton* m_hide_text = nullptr;
    GtkToggleButton* m_public = nullptr;
    GtkComboBoxText* m_forget_after = nullptr;
};

}  // namespace korvalun::shell
