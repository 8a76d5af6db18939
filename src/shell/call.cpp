#include <glib.h>

#include "shell/call_state.h"
#include "shell/tasks.h"

namespace korvalun::shell {
namespace {

bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

}  // namespace

void send_envelope(WebKitScriptMessageReply* reply, JSCContext* js,
                   const nlohmann::json& envelope) {
    // dump() with replacement keeps a page's broken UTF-8 from throwing here.
    const std::string text =
        envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Sent as text and parsed by the page's wrapper: the engine carries an object across to
    // the page as an unordered dictionary, and the report's members must keep their order.
    JSCValue* value = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

constexpr const char* unanswered_text = "the command ended without an answer";

Call::State::~State() {
    if (reply == nullptr) {
        if (on_answer && !answered.exchange(true)) {
            on_answer({{"ok", false}, {"error", unanswered_text}});
        }
        return;
    }
    if (!answered.exchange(true)) {
        // A handler that took a call and lost it must still settle the page's promise.
        send_envelope(reply, js.get(), {{"ok", false}, {"error", unanswered_text}});
    }
    webkit_script_message_reply_unref(reply);
}

Call make_detached_call(std::string command, nlohmann::json args, std::optional<url::Url> page,
                        std::function<void(nlohmann::json)> on_answer) {
    auto state = std::make_shared<Call::State>();
    state->command = std::move(command);
    state->args = std::move(args);
    state->window_label = "main";
    state->webview_label = "main";
    state->page_at_arrival = std::move(page);
    state->on_answer = std::move(on_answer);
    return Call(std::move(state));
}

void Call::answer(nlohmann::json envelope) {
    if (!m_state || m_state->answered.exchange(true)) {
        return;
    }
    if (m_state->reply == nullptr) {
        if (m_state->on_answer) {
            m_state->on_answer(std::move(envelope));
        }
        return;
    }
    if (on_main_thread()) {
        send_envelope(m_state->reply, m_state->js.get(), envelope);
        return;
    }
    tasks::post_to_main(
        [s = m_state, env = std::move(envelope)] { send_envelope(s->reply, s->js.get(), env); });
}

Call::Call(std::shared_ptr<State> state) : m_state(std::move(state)) {}

Call::~Call() {
    if (m_state && m_state->reply != nullptr && !on_main_thread()) {
        // The reply and the script context belong to the interface thread: let the last
        // reference go there.
        tasks::post_to_main([s = std::move(m_state)]() mutable { s.reset(); });
    }
}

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
    if (!on_main_thread()) {
        return fail("the application can only be reached from the interface thread");
    }
    if (Application* a = m_state->app ? m_state->app() : nullptr) {
        return a;
    }
    return fail("the application is no longer running");
}

Result<url::Url> Call::webview_url() const {
    if (m_state->current_url && on_main_thread()) {
        return m_state->current_url();
    }
    if (m_state->page_at_arrival) {
        return *m_state->page_at_arrival;
    }
    return fail("the calling webview has no address");
}

void Call::resolve(nlohmann::json value) {
    answer({{"ok", true}, {"value", std::move(value)}});
}

void Call::reject(std::string text) {
    answer({{"ok", false}, {"error", std::move(text)}});
}

}  // namespace korvalun::shell
