#include "shell/stdapi/page_api.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/stdapi/std_commands.h"

namespace korvalun::shell {

namespace {

// The standard API object. Its accessors are made from the command list, so every command
// the shell offers (granted or not) is a method: a page calling a refused one sees the
// refusal text, not a missing method. Event callbacks stay in the page, under ids the page
// chooses before it asks the shell to listen, so an event can never arrive for a callback
// that is not registered yet; the shell delivers by calling __deliver(id, event).
constexpr const char* api_script_head = R"JS((function () {
  "use strict";
  // Everything this object relies on is taken here, before any page script runs, so that a
  // page replacing a prototype, JSON, Promise or Object later changes nothing in how a call
  // is made and never sees the key. The key itself only ever appears inside the text that is
  // posted: no object that holds it passes through anything a page can override.
  const key = "KORVALUN_BRIDGE_KEY";
  const handler = window.webkit.messageHandlers.korvalun;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const apply = Reflect.apply;
  const then = Promise.prototype.then;
  const rejected = Promise.reject.bind(Promise);
  const RangeErrorType = RangeError;
  const TypeErrorType = TypeError;
  const includes = String.prototype.includes;
  const keysOf = Object.keys;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const arrayFrom = Array.from;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const ArrayBufferType = ArrayBuffer;
  const Bytes = Uint8Array;
  const MapType = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const forEach = Array.prototype.forEach;
  const arraySlice = Array.prototype.slice;
  const schedule = setTimeout;
  const prefix = "invalid bridge message: ";
  // JSON would quietly drop or change what it cannot hold; a call must rather fail at once
  // than reach the shell as something the page did not send, or never settle.
  let refusal = null;
  const replacer = function (name, value) {
    const kind = typeof value;
    if (kind === "function") refusal = "a function cannot be sent";
    else if (kind === "symbol") refusal = "a Symbol cannot be sent";
    else if (kind === "bigint") refusal = "a BigInt cannot be sent";
    else if (kind === "undefined" && this[name] !== undefined) refusal = "toJSON returned undefined";
    if (refusal !== null) throw refusal;
    return value;
  };
  // The JSON text of a value, or the text the call is refused with. A string, a finite
  // number, a boolean or null holds nothing JSON would drop or change, so it needs neither
  // the replacer nor the refusal bookkeeping: the common call with no arguments stays cheap.
  const encode = function (value) {
    const kind = typeof value;
    if (value === null || kind === "string" || kind === "boolean" || kind === "number") {
      return { text: stringify(value) };
    }
    refusal = null;
    try {
      return { text: apply(stringify, JSON, [value, replacer]) };
    } catch (e) {
      if (refusal !== null) return { refused: prefix + refusal };
      if (e instanceof RangeErrorType) return { refused: prefix + "nested too deeply" };
      if (e instanceof TypeErrorType && typeof e.message === "string" &&
          apply(includes, e.message, ["cyclic"])) {
        return { refused: prefix + "the arguments contain a cycle" };
      }
      return { refused: prefix + "the arguments cannot be serialised as JSON" };
    } finally {
      refusal = null;
    }
  };
  const answered = function (text) {
    const e = parse(text);
    if (e.ok) return e.value;
    throw e.error;
  };
  const invoke = function (command, args) {
    const name = encode(command === undefined ? null : command);
    if (name.refused !== undefined) return rejected(name.refused);
    const body = encode(args === undefined ? null : args);
    if (body.refused !== undefined) return rejected(body.refused);
    const text = '{"args":' + body.text + ',"command":' + name.text + ',"key":"' + key + '"}';
    let sent;
    try {
      sent = post(text);
    } catch (e) {
      return rejected(prefix + "the engine could not send it");
    }
    return apply(then, sent, [answered]);
  };
  const commands = )JS";

constexpr const char* api_script_tail = R"JS(;
  const define = function (target, name, value, enumerable) {
    defineProperty(target, name, { value: value, enumerable: enumerable !== false });
  };
  // Bytes are sent as arrays of numbers; typed arrays and buffers are converted for the page.
  const plain = function (args) {
    if (args === null || typeof args !== "object" || isArray(args)) return args;
    const out = {};
    apply(forEach, keysOf(args), [function (k) {
      const v = args[k];
      if (v instanceof ArrayBufferType) out[k] = arrayFrom(new Bytes(v));
      else if (isView(v)) out[k] = arrayFrom(new Bytes(v.buffer, v.byteOffset, v.byteLength));
      else out[k] = v;
    }]);
    return out;
  };
  const callbacks = new MapType();
  let nextHandler = 1;
  const listenWith = function (command) {
    return function (event, callback) {
      if (typeof callback !== "function") return rejected("callback must be a function");
      const id = nextHandler++;
      apply(mapSet, callbacks, [id, callback]);
      return apply(then, invoke(command, { event: event, handler: id }), [
        function () { return id; },
        function (e) { apply(mapDelete, callbacks, [id]); throw e; }]);
    };
  };
  const unlistenWith = function (command) {
    return function (id) {
      return apply(then, invoke(command, { handler: id }), [
        function (v) { apply(mapDelete, callbacks, [id]); return v; }]);
    };
  };
  const deliver = function (id, event) {
    const callback = apply(mapGet, callbacks, [id]);
    if (callback === undefined) return;
    try { callback(event); } catch (e) { schedule(function () { throw e; }, 0); }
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
  const groups = )JS";

// The methods come written out, one function literal each, rather than made in a loop over
// the command list at document start: a loop of a hundred-odd turns has the engine compile
// its body to machine code, in every page, which costs more memory than all the rest of
// this object. Each stands on the right of "||", so it stays anonymous, as one made in a loop is.
constexpr const char* api_script_end = R"JS(;
  define(api, "invoke", invoke);
  define(api, "commands", freeze(apply(arraySlice, commands, [])));
  define(api, "__deliver", deliver, false);
  apply(forEach, keysOf(groups), [function (g) { define(api, g, freeze(groups[g])); }]);
  defineProperty(window, "__KORVALUN__", { value: api });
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
    // Groups in the order they first appear in the table, methods in table order.
    std::vector<std::pair<std::string, std::string>> groups;
    for (const CommandRow& c : standard_commands()) {
        names.push_back(c.name);
        const std::string name(c.name);
        const auto dot = name.find('.');
        const std::string group = name.substr(0, dot);
        const std::string method = dot == std::string::npos ? "" : name.substr(dot + 1);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == group; });
        if (it == groups.end()) {
            groups.emplace_back(group, "");
            it = std::prev(groups.end());
        } else {
            it->second += ",";
        }
        const std::string quoted = nlohmann::json(name).dump();
        std::string& out = it->second;
        out += "\n    ";
        out += nlohmann::json(method).dump();
        out += ": special[";
        out += quoted;
        out += "] || function (args) { return invoke(";
        out += quoted;
        out += ", plain(args)); }";
    }
    std::string literal = "{";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        literal += i == 0 ? "\n  " : ",\n  ";
        literal += nlohmann::json(groups[i].first).dump();
        literal += ": {";
        literal += groups[i].second;
        literal += "\n  }";
    }
    literal += "\n}";
    return {
        std::string(api_script_head) + names.dump() + api_script_tail + literal + api_script_end,
        log_script, opener_script};
}

}  // namespace korvalun::shell
