#pragma once

// Internal to the shell: what a Call carries, and where its answer goes. Names no toolkit
// type, so that calls can be made without a display too.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge/call.h"
#include "shell/core/application.h"
#include "shell/platform/tasks.h"

namespace korvalun::shell {

namespace stdapi {
struct WebviewState;
}

// Where the answer of a call goes: the envelope's JSON text ({"ok":true,"value":…} or
// {"ok":false,"error":"…"}), exactly once, on the answering thread.
using AnswerSink = std::function<void(std::string envelope)>;

struct Call::State {
    std::string command;
    nlohmann::json args;
    std::string window_label = "main";
    std::string webview_label = "main";
    const Context* context = nullptr;
    // The window and the application the call came from; both null for a call that does
    // not come from a window (tests, tools).
    Application* app = nullptr;
    Window* window = nullptr;
    // What the calling document holds; never null once the call reaches a handler.
    stdapi::WebviewState* page = nullptr;
    // The address the call arrived from, for answers given off the interface thread.
    std::optional<url::Url> page_at_arrival;
    AnswerSink sink;
    std::atomic<bool> answered{false};

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // A call that no handler answered still settles the page's promise.
    ~State();
};

// The JSON text of an envelope, or of a value going into one, as the page's object parses
// it; a page's broken UTF-8 is replaced rather than thrown over.
[[nodiscard]] std::string envelope_text(const nlohmann::json& envelope);

}  // namespace korvalun::shell
