#pragma once

// What the lock's cover says while the user unlocks it, as plain values: the answer of the
// system's sign-in check, the wait after a wrong password, and the check's own messages.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvalun::shell {

// What the system's sign-in check (PAM) answered, in the words the cover needs.
enum class SignInResult {
    accepted,
    wrong_password,
    // The password is right, but the account may not sign in (locked, expired).
    account_refused,
    // The password is right, but has expired and must be changed first.
    password_expired,
    // The computer has no working sign-in check for the program (its service file is missing,
    // names a module that is not there, cannot start): no password can ever unlock.
    not_set_up,
    // The check could not be made this time (its source of accounts did not answer).
    unavailable,
};

struct UnlockAnswer {
    bool unlocks = false;
    // A wrong password: the next try waits longer. A right password on an account that may
    // not sign in, or a check that is not set up, is no guess and makes nobody wait.
    bool counts_as_wrong = false;
    // What the cover says, in English: the caller shows its translation. Empty for the unlock.
    const char* text = "";
};

[[nodiscard]] UnlockAnswer unlock_answer(SignInResult result);

// The countdown of the wait after a wrong password, remaining_ms before the next try is
// taken: the whole seconds it shows (rounded up, so that it never shows 0 while it still
// waits), and how long until that number changes.
[[nodiscard]] std::int64_t wait_seconds_shown(std::int64_t remaining_ms);
[[nodiscard]] std::int64_t next_countdown_change_ms(std::int64_t remaining_ms);
// What the cover says meanwhile, in the user's language.
[[nodiscard]] std::string wait_text(std::int64_t seconds);

// A message of the sign-in check's own (a fingerprint reader's "Place your finger…", an
// expired account's notice), as the cover shows it: valid UTF-8, no control characters but
// line breaks, no blank lines at either end, at most a few hundred bytes. Empty when nothing
// is left.
[[nodiscard]] std::string sign_in_message(std::string_view raw);

}  // namespace korvalun::shell
