"""The page-side object under a hostile page script: every built-in the page can replace after
the object was made (the handler's prototype, JSON, Promise, Object, Reflect, Function) is
replaced by a spy, and none of them ever sees the bridge key while calls keep working.
Arguments that JSON cannot hold as they are reject at once, with a plain text."""

import unittest

import harness

PAGE = "/korvalun/e2e/bridge.html"

BRIDGE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Bridge</title><script src="/standin.js"></script>
</head><body><script>
"use strict";
const shell = window.__KORVALUN__;
const settle = (p) => p.then((v) => ({ resolved: v }),
                             (e) => ({ rejected: e, rejectedType: typeof e }));
// Never waits for ever: a call that does not settle is reported as such.
const bounded = (p) => Promise.race([settle(p), new Promise((done) =>
  setTimeout(() => done({ unanswered: true }), 5000))]);

// Whether a value, or any value one level inside it, holds a text as long as the key.
const keyLike = /[0-9a-f]{48}/;
const holdsKey = function (v) {
  if (typeof v === "string") return keyLike.test(v);
  if (v === null || (typeof v !== "object" && typeof v !== "function")) return false;
  try {
    for (const k of Reflect.ownKeys(v)) {
      const d = Reflect.getOwnPropertyDescriptor(v, k);
      if (d && "value" in d && typeof d.value === "string" && keyLike.test(d.value)) return true;
    }
  } catch (e) {}
  return false;
};

const seen = [];
const restore = [];
const rapply = Reflect.apply;
const spy = function (owner, name, label) {
  const original = owner[name];
  restore.push(() => { owner[name] = original; });
  owner[name] = function (...args) {
    if (holdsKey(this) || args.some(holdsKey)) seen.push(label);
    return rapply(original, this, args);
  };
};

async function hostile() {
  const proto = Object.getPrototypeOf(window.webkit.messageHandlers.korvalun);
  spy(proto, "postMessage", "the handler's postMessage");
  spy(JSON, "stringify", "JSON.stringify");
  spy(JSON, "parse", "JSON.parse");
  spy(Promise.prototype, "then", "Promise.prototype.then");
  spy(Promise, "reject", "Promise.reject");
  spy(Object, "defineProperty", "Object.defineProperty");
  spy(Object, "keys", "Object.keys");
  spy(Object, "assign", "Object.assign");
  spy(Reflect, "apply", "Reflect.apply");
  spy(Function.prototype, "call", "Function.prototype.call");
  spy(Function.prototype, "apply", "Function.prototype.apply");
  spy(Function.prototype, "bind", "Function.prototype.bind");
  spy(Array.prototype, "forEach", "Array.prototype.forEach");
  spy(String.prototype, "includes", "String.prototype.includes");
  spy(Map.prototype, "set", "Map.prototype.set");
  // Every object the serialiser meets asks its prototype chain for toJSON.
  Object.defineProperty(Object.prototype, "toJSON", { configurable: true, get() {
    if (holdsKey(this)) seen.push("Object.prototype.toJSON");
    return undefined;
  } });
  restore.push(() => { delete Object.prototype.toJSON; });

  const out = {};
  out.version = await bounded(shell.app.version());
  out.name = await bounded(shell.invoke("app.name", { any: [1, "two"] }));
  out.storage = await bounded(klNativeStorage.status());
  out.refused = await bounded(shell.invoke("window.close"));
  out.listen = await bounded(shell.event.listen("e2e-bridge", function () {}));
  out.cycle = await bounded(shell.invoke("app.name", (() => { const a = {}; a.self = a; return a; })()));
  while (restore.length > 0) restore.pop()();
  out.seen = seen;
  return out;
}

function nested(levels) {
  let v = 0;
  for (let i = 0; i < levels; i++) v = [v];
  return v;
}

async function unserialisable() {
  const cyclic = { name: "c" };
  cyclic.again = { back: cyclic };
  const cases = {
    "a function": () => function () {},
    "a function inside an object": () => ({ callback() {} }),
    "a function inside an array": () => [1, () => 2],
    "a Symbol": () => Symbol("s"),
    "a Symbol inside an object": () => ({ s: Symbol.iterator }),
    "a BigInt": () => 10n,
    "a BigInt inside an array": () => [1n],
    "toJSON throwing": () => ({ toJSON() { throw new Error("no"); } }),
    "toJSON throwing a string": () => ({ inner: { toJSON() { throw "no"; } } }),
    "toJSON returning undefined": () => ({ toJSON() { return undefined; } }),
    "toJSON returning undefined inside": () => ({ inner: { toJSON() { return undefined; } } }),
    "a cycle": () => cyclic,
    "too deep for the shell": () => nested(300),
    "too deep for the engine": () => nested(200000),
  };
  const out = {};
  for (const [name, make] of Object.entries(cases)) {
    out[name] = await bounded(shell.invoke("app.version", make()));
  }
  out.after = await bounded(shell.app.version());
  return out;
}

window.addEventListener("load", async function () {
  await standin.report("hostile", await hostile());
  await standin.report("unserialisable", await unserialisable());
});
</script></body></html>
"""

PREFIX = "invalid bridge message: "


class BridgeTest(unittest.TestCase):
    def test_hostile_page_and_unserialisable_arguments(self):
        with harness.Desktop(pages={PAGE: BRIDGE_PAGE}) as desk:
            app = desk.launch(PAGE)
            app.window()

            hostile = desk.report("hostile")
            with self.subTest("no replaced built-in ever sees the key"):
                self.assertEqual(hostile["seen"], [])
            with self.subTest("calls still work with every built-in replaced"):
                self.assertEqual(hostile["version"], {"resolved": "1.620.1"})
                self.assertEqual(hostile["name"], {"resolved": "KorvaLUN"})
                self.assertIsInstance(hostile["storage"].get("resolved"), dict, hostile["storage"])
                self.assertEqual(hostile["refused"], {
                    "rejected": "Command window.close not allowed by ACL",
                    "rejectedType": "string"})
                self.assertIsInstance(hostile["listen"].get("resolved"), int, hostile["listen"])
                self.assertEqual(hostile["cycle"].get("rejectedType"), "string", hostile["cycle"])

            result = desk.report("unserialisable")
            for name, outcome in result.items():
                if name == "after":
                    continue
                with self.subTest(argument=name):
                    self.assertNotIn("unanswered", outcome)
                    self.assertEqual(outcome.get("rejectedType"), "string", outcome)
                    self.assertTrue(outcome["rejected"].startswith(PREFIX), outcome)
            with self.subTest("the texts say what was wrong"):
                self.assertEqual(result["a cycle"]["rejected"],
                                 PREFIX + "the arguments contain a cycle")
                self.assertEqual(result["a function"]["rejected"],
                                 PREFIX + "a function cannot be sent")
                self.assertEqual(result["a BigInt inside an array"]["rejected"],
                                 PREFIX + "a BigInt cannot be sent")
                self.assertEqual(result["too deep for the shell"]["rejected"],
                                 PREFIX + "nested too deeply")
                self.assertEqual(result["too deep for the engine"]["rejected"],
                                 PREFIX + "nested too deeply")
            self.assertEqual(result["after"], {"resolved": "1.620.1"})

            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
