#include "shell/page_api.h"

#include <nlohmann/json.hpp>

#include "shell/std_commands.h"

namespace korvalun::shell {

namespace {

// The standard API object. Its accessors are made from the command list, so every command
// the shell offers (granted or not) is a method: a page calling a refused one sees the
// refusal text, not a missing method. Event callbacks stay in the page, under ids the page
// chooses before it asks the shell to listen, so an event can never arrive for a callback
// that is not registered yet; the shell delivers by calling __deliver(id, event).
constexpr const char* api_script_head = R"JS((function () {
  "use strict";
  const key = "KORVALUN_BRIDGE_KEY";
  const handler = window.webkit.messageHandlers.korvalun;
  // The shell answers with the envelope's JSON text; taken before any page script runs.
  const parse = JSON.parse;
  // The engine drops a message nested far deeper than the shell accepts without answering
  // it, so such arguments are refused here, with the shell's own text, by a loop rather than
  // recursion. Objects met again are not walked again.
  const tooDeep = function (value) {
    const seen = new Set();
    const stack = [[value, 1]];
    while (stack.length > 0) {
      const [v, depth] = stack.pop();
      if (v === null || typeof v !== "object" || seen.has(v)) continue;
      if (depth > 126) return true;
      seen.add(v);
      const children = Array.isArray(v) ? v : Object.values(v);
      for (let i = 0; i < children.length; i++) {
        const c = children[i];
        if (c !== null && typeof c === "object") stack.push([c, depth + 1]);
      }
    }
    return false;
  };
  const invoke = function (command, args) {
    if (tooDeep(args)) return Promise.reject("invalid bridge message: nested too deeply");
    return handler.postMessage({ key: key, command: command, args: args === undefined ? null : args })
      .then(function (text) {
        const e = parse(text);
        return e.ok ? e.value : Promise.reject(e.error);
      });
  };
  const commands = )JS";

constexpr const char* api_script_tail = R"JS(;
  const define = function (target, name, value, enumerable) {
    Object.defineProperty(target, name, { value: value, enumerable: enumerable !== false });
  };
  // Bytes are sent as arrays of numbers; typed arrays and buffers are converted for the page.
  const plain = function (args) {
    if (args === null || typeof args !== "object" || Array.isArray(args)) return args;
    const out = {};
    Object.keys(args).forEach(function (k) {
      const v = args[k];
      if (v instanceof ArrayBuffer) out[k] = Array.from(new Uint8Array(v));
      else if (ArrayBuffer.isView(v)) out[k] = Array.from(new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
      else out[k] = v;
    });
    return out;
  };
  const callbacks = new Map();
  let nextHandler = 1;
  const listenWith = function (command) {
    return function (event, callback) {
      if (typeof callback !== "function") return Promise.reject("callback must be a function");
      const id = nextHandler++;
      callbacks.set(id, callback);
      return invoke(command, { event: event, handler: id }).then(
        function () { return id; },
        function (e) { callbacks.delete(id); return Promise.reject(e); });
    };
  };
  const unlistenWith = function (command) {
    return function (id) {
      return invoke(command, { handler: id }).then(function (v) { callbacks.delete(id); return v; });
    };
  };
  const deliver = function (id, event) {
    const callback = callbacks.get(id);
    if (callback === undefined) return;
    try { callback(event); } catch (e) { setTimeout(function () { throw e; }, 0); }
  };
  const special = {
    "app.listen": listenWith("app.listen"),
    "app.unlisten": unlistenWith("app.unlisten"),
    "event.listen": listenWith("event.listen"),
    "event.unlisten": unlistenWith("event.unlisten"),
    "event.emit": function (event, payload) {
      return invoke("event.emit", { event: event, payload: payload === undefined ? null : payload });
    },
    "event.emit_to": function (target, event, payload) {
      return invoke("event.emit_to", { target: target, event: event, payload: payload === undefined ? null : payload });
    }
  };
  const api = {};
  const groups = {};
  commands.forEach(function (name) {
    const dot = name.indexOf(".");
    const group = name.slice(0, dot);
    const method = name.slice(dot + 1);
    if (!groups[group]) groups[group] = {};
    groups[group][method] = special[name] || function (args) { return invoke(name, plain(args)); };
  });
  define(api, "invoke", invoke);
  define(api, "commands", Object.freeze(commands.slice()));
  define(api, "__deliver", deliver, false);
  Object.keys(groups).forEach(function (g) { define(api, g, Object.freeze(groups[g])); });
  Object.defineProperty(window, "__KORVALUN__", { value: api });
})();)JS";

// The logging object: records go to the shell's log, which no grant of this program allows,
// so every call is refused; the object exists so that pages written for it fail cleanly.
constexpr const char* log_script = R"JS((function () {
  "use strict";
  const api = window.__KORVALUN__;
  if (!api || typeof api.invoke !== "function") return;
  const invoke = api.invoke;
  const write = function (level) {
    return function (message) {
      return invoke("log.write", { level: level, message: String(message) });
    };
  };
  Object.defineProperty(api, "log", { enumerable: true, value: Object.freeze({
    trace: write("trace"), debug: write("debug"), info: write("info"),
    warn: write("warn"), error: write("error")
  }) });
})();)JS";

// The desktop-opener object; refused like the logging object (links that leave the hosted
// application are opened by the shell's own link policy instead).
constexpr const char* opener_script = R"JS((function () {
  "use strict";
  const api = window.__KORVALUN__;
  if (!api || typeof api.invoke !== "function") return;
  const invoke = api.invoke;
  Object.defineProperty(api, "opener", { enumerable: true, value: Object.freeze({
    open_url: function (url, with_app) { return invoke("opener.open_url", { url: url, with: with_app === undefined ? null : with_app }); },
    open_path: function (path, with_app) { return invoke("opener.open_path", { path: path, with: with_app === undefined ? null : with_app }); },
    reveal_item_in_dir: function (path) { return invoke("opener.reveal_item_in_dir", { path: path }); }
  }) });
})();)JS";

}  // namespace

std::vector<std::string> page_global_scripts() {
    nlohmann::json names = nlohmann::json::array();
    for (const StdCommand& c : standard_commands())
        names.push_back(c.name);
    return {std::string(api_script_head) + names.dump() + api_script_tail, log_script,
            opener_script};
}

}  // namespace korvalun::shell
