/*
 * Takes a message posted by a page from raw script value to answer. handle_script_message()
 * decodes it, checks its key and the access list, then offers the command to stdapi::dispatch()
 * and, if that does not handle it, to the application's command handler. Refusals before a
 * Call::State exists go out through reject_now; later answers go through a Call on the shared
 * state, which holds references to the reply and the script context.
 */
#include <string_view>

#include "shell/bridge_message.h"
#include "shell/call_state.h"
#include "shell/internal.h"
#include "shell/stdapi/stdapi.h"

namespace korvalun::shell {
namespace {

// Goes through all bytes even after a mismatch, so the time taken does not tell where the keys
// differ; only the length check returns early. One differing pair is enough: 'a' ^ 'b' is 3, and
// the OR never clears those bits again.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// Turns what a page posted into a message, or the text its promise rejects with.
std::expected<BridgeMessage, std::string> decode(JSCValue* value) {
    if (value == nullptr || !jsc_value_is_object(value) || jsc_value_is_array(value)) {
        return std::unexpected("invalid bridge message: expected an object");
    }
    g_autofree char* raw = jsc_value_to_json(value, 0);
    // Serialising can throw in the script, for one on an object that contains itself; the pending
    // exception is cleared so that it does not stay on the context.
    if (raw == nullptr) {
        if (JSCContext* js = jsc_value_get_context(value)) {
            jsc_context_clear_exception(js);
        }
        return std::unexpected("invalid bridge message: not serialisable as JSON");
    }
    return decode_bridge_message(raw);
}

}  // namespace

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

void ShellWindow::handle_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    JSCContext* js = value != nullptr ? jsc_value_get_context(value) : nullptr;
    auto reject_now = [&](const std::string& text) {
        if (js != nullptr) {
            send_envelope(reply, js, {{"ok", false}, {"error", text}});
        } else {
            webkit_script_message_reply_return_error_message(reply, text.c_str());
        }
    };
    auto message = decode(value);
    if (!message) {
        reject_now(message.error());
        return;
    }
    auto page = webview_url();
    const bool keyed = same_key(message->key, m_app.bridge_key());
    // A frame without the key, or a page the shell cannot place, is refused like any call
    // the access list refuses.
    if (!keyed || !page ||
        !m_app.access_allowed(
            AccessRequest{message->command, m_entry.label, m_entry.label, *page})) {
        reject_now(refusal_text(message->command));
        return;
    }

    auto state = std::make_shared<Call::State>();
    // Copied, not moved as args is: the not-found text at the end still reads message->command.
    state->command = message->command;
    state->args = std::move(message->args);
    state->window_label = m_entry.label;
    state->webview_label = m_entry.label;
    state->page_at_arrival = *page;
    state->reply = webkit_script_message_reply_ref(reply);
    state->js = GObjectPtr<JSCContext>::ref(js);
    // The state can outlive the application, so the raw pointer is handed out only while the weak
    // flag can be locked and is true; otherwise the result is null.
    const std::weak_ptr<bool> app_alive = m_app.alive();
    ShellApplication* app = &m_app;
    state->app = [app_alive, app]() -> Application* {
        const auto flag = app_alive.lock();
        return flag && *flag ? app : nullptr;
    };
    const std::weak_ptr<bool> window_alive = m_alive;
    state->current_url = [window_alive, this]() -> Result<url::Url> {
        const auto flag = window_alive.lock();
        if (!flag || !*flag) {
            return fail("the calling window is gone");
        }
        return webview_url();
    };

    // The shell's own standard commands first; then the program's handler.
    stdapi::Env env{m_app.context(), m_window, m_webview, m_entry.label, m_entry.label, m_vbox};
    const bool handled =
        stdapi::dispatch(env, state->command, state->args,
                         [state](std::expected<nlohmann::json, std::string> result) {
                             Call answer(state);
                             if (result) {
                                 answer.resolve(std::move(*result));
                             } else {
                                 answer.reject(std::move(result.error()));
                             }
                         });
    if (handled) {
        return;
    }
    Call call(std::move(state));
    const CommandHandler& handler = m_app.command_handler();
    // An empty handler, or one that does not return taken, falls through to the rejection below.
    if (handler && handler(call) == Dispatch::taken) {
        return;
    }
    call.reject(not_found_text(message->command));
}

}  // namespace korvalun::shell
