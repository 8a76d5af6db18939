#pragma once

// The lock's unlock: the password field and the Unlock button, which stand in the window's
// header bar, and what the system's sign-in check says and the lock's own word on the last
// try, which stand on the cover. The password is checked through PAM on a thread of its own.
// After a wrong one the next try waits, longer each time: the wait counts down on the cover,
// Unlock cannot be pressed meanwhile, and what the user types in the field stays there for
// when it ends. The field and the button keep their place whatever the texts say.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/platform/password_check.h"

namespace korvalun::shell {

class UnlockForm {
  public:
    // check: whose password unlocks, through which service. on_accepted hears a right one.
    UnlockForm(SignInCheck check, std::function<void()> on_accepted);
    ~UnlockForm();
    UnlockForm(const UnlockForm&) = delete;
    UnlockForm& operator=(const UnlockForm&) = delete;

    // The field and the button, for the window to put where no page can draw: shown while
    // locked, hidden otherwise.
    [[nodiscard]] GtkWidget* field() const { return m_field; }
    // The texts, for the cover to hold.
    [[nodiscard]] GtkWidget* texts() const { return m_texts; }
    // The window locked: an empty field with the keyboard in it, and nothing said but a
    // wait still running.
    void locked();
    // The window unlocked: the wrong tries are forgotten.
    void unlocked();

    // Entry points of the toolkit callbacks.
    void unlock_asked();
    void countdown_tick();

  private:
    void checked(SignInResult result);
    void message(const std::string& text);
    void start_wait(std::int64_t ms);
    void update_button();
    void show_status(const std::string& text);
    void show_message(const std::string& text);

    SignInCheck m_check;
    std::function<void()> m_on_accepted;
    GtkWidget* m_field = nullptr;  // held by this until the form goes
    GtkWidget* m_texts = nullptr;
    GtkEntry* m_password = nullptr;
    GtkWidget* m_unlock_button = nullptr;
    GtkLabel* m_message = nullptr;  // the sign-in check's own words
    GtkLabel* m_status = nullptr;   // the cover's word on the last try
    bool m_checking = false;
    int m_failures = 0;                // wrong passwords in a row
    std::int64_t m_wait_until_us = 0;  // while the next try waits
    guint m_countdown_source = 0;
    // Checks under way hold this weakly: a form gone by their answer hears nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
