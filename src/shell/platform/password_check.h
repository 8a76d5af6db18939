#pragma once

// The user's own login password, checked through PAM as screen lockers check it: the program
// keeps no password of its own that could be read or edited to get past its lock.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Whether the password is that user's, by PAM's answer (true only for PAM_SUCCESS). Blocks,
// on purpose for a while after a wrong one when the system's modules say so: for the
// blocking pool, never the interface thread.
[[nodiscard]] bool check_password(const std::string& user, const Secret& password);

// The login name of the user the program runs as; nothing when the system does not know it.
[[nodiscard]] std::optional<std::string> login_name();

}  // namespace korvalun::shell
