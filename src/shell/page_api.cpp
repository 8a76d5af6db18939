#include "shell/page_api.h"

namespace korvalun::shell {

// Placeholder: the bare invoke object; the full standard API comes with the access list.
std::vector<std::string> page_global_scripts() {
    return {R"JS((function () {
  const key = "KORVALUN_BRIDGE_KEY";
  const handler = window.webkit.messageHandlers.korvalun;
  const invoke = function (command, args) {
    return handler.postMessage({ key: key, command: command, args: args === undefined ? null : args })
      .then(function (e) { return e.ok ? e.value : Promise.reject(e.error); });
  };
  Object.defineProperty(window, "__KORVALUN__", { value: Object.freeze({ invoke: invoke }) });
})();)JS"};
}

}  // namespace korvalun::shell
