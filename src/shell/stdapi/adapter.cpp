#include <exception>

#include "shell/bridge/call_state.h"
#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

Env env_of(const Call& call) {
    Call::State& s = call.state();
    WebviewState& page = *s.page;
    return Env{*s.context,      page.window, page.webview, s.window_label,
               s.webview_label, page.vbox,   &page};
}

void answer_with(Call& call, Answer answer) {
    if (answer) {
        call.resolve(*answer);
    } else {
        call.reject(call.command() + ": " + answer.error().message);
    }
}

void answer_now(Call& call, Handler handler) noexcept {
    try {
        Env env = env_of(call);
        Answer answer;
        // The page's arguments are checked before use, but this runs inside a toolkit
        // callback: nothing, not even an allocation failure, may leave it as an exception.
        try {
            answer = handler(env, call.args());
        } catch (const std::exception& e) {
            answer = error(std::string("internal error: ") + e.what());
        } catch (...) {
            answer = error("internal error");
        }
        answer_with(call, std::move(answer));
    } catch (...) {
        // Left unanswered, the call settles with its own text when it is dropped.
    }
}

}  // namespace korvalun::shell::stdapi
