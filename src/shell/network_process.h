#pragma once

// Internal to the shell: noticing that the engine's network process has ended.
#include <webkit2/webkit2.h>

#include <functional>

namespace korvalun::shell {

// The engine reports the end of a web process but not of its network process, after which
// the page looks alive while every request it makes fails. This watches that process (found
// among the program's own descendants) and, when it ends, reloads the page: the load makes
// the engine start a new one. A reload that fails is shown like any other failed load.
// `renew` runs first: what the program told the ended process (a certificate it trusts) has
// to be told to the new one.
void watch_network_process(WebKitWebView* view, std::function<void()> renew);

}  // namespace korvalun::shell
