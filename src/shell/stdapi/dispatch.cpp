#include "shell/stdapi/stdapi.h"

namespace korvalun::shell::stdapi {

// Placeholder until the standard API lands: nothing is handled.
bool dispatch(Env& /*env*/, std::string_view /*command*/, const nlohmann::json& /*args*/,
              Reply /*reply*/) {
    return false;
}

void document_changed(WebKitWebView* /*webview*/) {}

}  // namespace korvalun::shell::stdapi
