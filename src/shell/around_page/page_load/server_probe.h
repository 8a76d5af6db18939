#pragma once

// Whether the hosted server answers again, asked without touching the page on screen: a
// request from the document that is there, in a world of ours, which the page's scripts
// neither see nor can answer for. What a load would do (replace the document, send a form
// again) is exactly what must not happen while a form waits to be sent.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace korvalun::shell {

// Asks address (of the document's own origin) for its headers; done(true) when any answer
// came back, done(false) when none did. done runs on the interface thread, once.
void probe_server(WebKitWebView* view, const std::string& address,
                  std::function<void(bool answered)> done);

}  // namespace korvalun::shell
