#include <exception>

#include "shell/call_state.h"
#include "shell/internal.h"
#include "shell/stdapi/handler.h"

namespace korvalun::shell::stdapi {

void answer_now(Call& call, Handler handler) noexcept {
    try {
        Call::State& s = call.state();
        ShellWindow* w = s.window;
        Env env{*s.context,
                w != nullptr ? w->gtk_window() : nullptr,
                w != nullptr ? w->webview() : nullptr,
                s.window_label,
                s.webview_label,
                w != nullptr ? w->vbox() : nullptr,
                s.page,
                s.app};
        Answer answer;
        // The page's arguments are checked before use, but this runs inside a toolkit
        // callback: nothing, not even an allocation failure, may leave it as an exception.
        try {
            answer = handler(env, s.args);
        } catch (const std::exception& e) {
            answer = error(std::string("internal error: ") + e.what());
        } catch (...) {
            answer = error("internal error");
        }
        if (answer) {
            call.resolve(std::move(*answer));
        } else {
            call.reject(s.command + ": " + answer.error().message);
        }
    } catch (...) {
        // Left unanswered, the call settles with its own text when it is dropped.
    }
}

}  // namespace korvalun::shell::stdapi
