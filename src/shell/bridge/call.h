#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/error.h"
#include "url/url.h"

namespace korvalun::shell {

class Application;

// The most one answer may carry to the page, as envelope text: beyond it the page's process
// would have to take in, and the interface thread hand over, more than any command here
// has reason to send. A larger answer is refused with answer_limit_text() instead.
inline constexpr std::size_t max_answer_bytes = std::size_t{16} << 20;
[[nodiscard]] std::string answer_limit_text();

// One page call that the access list let through, carried to the handler of its command.
// It is answered exactly once, from any thread (the answer reaches the page on the interface
// thread); a second answer is ignored. A call dropped without an answer still settles the
// page's promise, with a clear text.
class Call {
  public:
    // What the shell keeps of the call; opaque outside the shell.
    struct State;
    explicit Call(std::shared_ptr<State> state);
    Call(Call&&) noexcept = default;
    Call& operator=(Call&&) noexcept = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() = default;

    [[nodiscard]] const std::string& command() const;
    [[nodiscard]] const nlohmann::json& args() const;
    [[nodiscard]] const std::string& window_label() const;
    [[nodiscard]] const std::string& webview_label() const;
    // The application, or an error when the shell cannot supply it here (off the interface
    // thread, or for a call that did not come from a window).
    [[nodiscard]] Result<Application*> app() const;
    // The calling webview's current top-level address, read on the interface thread (the
    // address the call arrived from, elsewhere).
    [[nodiscard]] Result<url::Url> webview_url() const;

    void resolve(const nlohmann::json& value);
    // Resolves with a value already written as JSON text (by a command that writes its large
    // answers itself, off the interface thread).
    void resolve_text(const std::string& value_text);
    void reject(const std::string& text);

    [[nodiscard]] State& state() const { return *m_state; }

  private:
    void answer(std::string envelope_text);
    std::shared_ptr<State> m_state;
};

}  // namespace korvalun::shell
