#include "shell/bridge/call_state.h"

namespace korvalun::shell {

namespace {

constexpr const char* unanswered_text = "the command ended without an answer";

}  // namespace

std::string envelope_text(const nlohmann::json& envelope) {
    return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Call::State::~State() {
    if (sink && !answered.exchange(true)) {
        try {
            sink(envelope_text({{"ok", false}, {"error", unanswered_text}}));
        } catch (...) {
            // Nothing more can be done for this call; the process goes on.
        }
    }
}

Call::Call(std::shared_ptr<State> state) : m_state(std::move(state)) {}

const std::string& Call::command() const {
    return m_state->command;
}
const nlohmann::json& Call::args() const {
    return m_state->args;
}
const std::string& Call::window_label() const {
    return m_state->window_label;
}
const std::string& Call::webview_label() const {
    return m_state->webview_label;
}

Result<Application*> Call::app() const {
    if (m_state->app == nullptr) {
        return fail("this call did not come from a window of the application");
    }
    if (!tasks::on_interface_thread()) {
        return fail("the application can only be reached from the interface thread");
    }
    return m_state->app;
}

Result<url::Url> Call::webview_url() const {
    if (m_state->window != nullptr && tasks::on_interface_thread()) {
        return m_state->window->webview_url();
    }
    if (const std::optional<url::Url>& page = m_state->page_at_arrival) {
        return *page;
    }
    return fail("the calling webview has no address");
}

std::string answer_limit_text() {
    return "the answer would be larger than " + std::to_string(max_answer_bytes >> 20) +
           " MiB, the most one answer may carry";
}

void Call::answer(std::string envelope_text) {
    if (!m_state || m_state->answered.exchange(true)) {
        return;
    }
    // Every answer passes here, so no command can hand the page more than the limit.
    if (envelope_text.size() > max_answer_bytes) {
        envelope_text = R"({"error":)" +
                        shell::envelope_text(m_state->command + ": " + answer_limit_text()) +
                        R"(,"ok":false})";
    }
    if (m_state->sink) {
        m_state->sink(std::move(envelope_text));
    }
}

// The envelope's text written around the value's own: the members in byte order of their
// names, as the envelope object would give them, without building that object and copying a
// value that may be a whole report or image into it.
void Call::resolve(const nlohmann::json& value) {
    resolve_text(envelope_text(value));
}

void Call::resolve_text(const std::string& value_text) {
    answer(R"({"ok":true,"value":)" + value_text + "}");
}

void Call::reject(const std::string& text) {
    answer(R"({"error":)" + envelope_text(text) + R"(,"ok":false})");
}

}  // namespace korvalun::shell
