#pragma once

// Internal to the shell: the state behind a Call, shared with the bridge.
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/shell.h"
#include "support/gobject_ptr.h"

namespace korvalun::shell {

// Sends a bridge envelope ({"ok":true,"value":…} or {"ok":false,"error":"…"}) as the reply.
// Interface thread only.
void send_envelope(WebKitScriptMessageReply* reply, JSCContext* js, const nlohmann::json& envelope);

struct Call::State {
    std::string command;
    nlohmann::json args;
    std::string window_label;
    std::string webview_label;
    // The address the call arrived from; the webview is asked again when it is still there.
    std::optional<url::Url> page_at_arrival;
    // Cleared by the application when it goes away; read on the interface thread only.
    std::function<Application*()> app;
    std::function<Result<url::Url>()> current_url;

    // Interface-thread objects; released on the interface thread.
    WebKitScriptMessageReply* reply = nullptr;
    GObjectPtr<JSCContext> js;
    std::atomic<bool> answered{false};
    // Where the answer of a detached call goes (no reply object then).
    std::function<void(nlohmann::json)> on_answer;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
};

}  // namespace korvalun::shell
