#pragma once

// The user's own login password, checked through PAM as screen lockers check it: the program
// keeps no password of its own that could be read or edited to get past its lock.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/unlock_rules.h"

namespace korvalun::shell {

// The PAM service the package installs (/etc/pam.d/korvalun, the system's usual login check).
inline constexpr const char* pam_service = "korvalun";

// A password on its way to the check: one buffer of its own, never copied into a string that
// could leave pieces of it behind, and wiped when it goes.
class Secret {
  public:
    explicit Secret(std::string_view text);
    ~Secret();
    Secret(Secret&& other) noexcept = default;
    Secret& operator=(Secret&& other) noexcept = delete;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    [[nodiscard]] const char* c_str() const { return m_text.get(); }
    [[nodiscard]] std::size_t size() const { return m_size; }
    void wipe() noexcept;

  private:
    std::unique_ptr<char[]> m_text;
    std::size_t m_size = 0;
};

// Whose password unlocks, and through which PAM service.
struct SignInCheck {
    std::string user;
    std::string service = pam_service;
};

// What PAM's answers mean for the unlock: pam_start's, then pam_authenticate's, then (only
// after a right password) pam_acct_mgmt's.
[[nodiscard]] SignInResult sign_in_result(int start, int authenticate, int account);

// Whether PAM finds a file of the service's own. Without one it would quietly use the
// system's "other" service, which is a plain refusal on many systems (every password would
// read as wrong) and the usual login check on others: in neither case what the package put
// there. A system that keeps its services in /etc/pam.conf instead is left to PAM.
[[nodiscard]] bool pam_service_present(const std::string& service);

// Checks the password on a thread of its own, and returns at once: a check can take many
// seconds (a fingerprint reader waits for a finger, a wrong password waits on purpose), and
// it must neither wait behind the page's work on the shared pool nor hold it up. The check's
// own messages (PAM_TEXT_INFO, PAM_ERROR_MSG) reach on_message as they come, then the answer
// reaches on_done, both on the interface thread. The password is wiped as soon as PAM is
// done with it. False when no thread could be started: nothing will be called.
[[nodiscard]] bool start_sign_in_check(SignInCheck check, std::shared_ptr<Secret> password,
                                       std::function<void(std::string)> on_message,
                                       std::function<void(SignInResult)> on_done);

// The login name of the user the program runs as; nothing when the system does not know it.
[[nodiscard]] std::optional<std::string> login_name();

}  // namespace korvalun::shell
