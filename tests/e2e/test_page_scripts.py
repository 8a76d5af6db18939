"""What pages of the hosted origin get from the page scripts, seen from the pages themselves:
the marker object, klNativeStorage, the shell's object and its string rejections; that a frame
gets none of it and cannot use the bridge directly; that fragment changes and pushState do not
run the scripts again while a new document does; and where website data ends up. One program
start covers all of it: the page walks through its phases and reports each."""

import json
import pathlib
import platform
import unittest

import harness

VERSION = "1.620.1"
MARKER = "__KORVALUN_LINUX_WRAPPER__"

COMMON = r"""
function kindOf(v) { return v === null ? "null" : typeof v; }

// Everything the marker's page script promises, observed rather than assumed.
function markerFacts() {
  const name = "__KORVALUN_LINUX_WRAPPER__";
  const m = window[name];
  const out = { type: kindOf(m) };
  if (m && typeof m === "object") {
    const d = Object.getOwnPropertyDescriptor(window, name);
    out.descriptor = d && { writable: d.writable, enumerable: d.enumerable,
                            configurable: d.configurable };
    out.frozen = Object.isFrozen(m);
    out.ownKeys = Reflect.ownKeys(m).map(String);
    out.json = JSON.stringify(m);
    out.inWindowKeys = Object.keys(window).includes(name);
    try { window[name] = { arch: "other", version: "0.0.0" }; } catch (e) {}
    out.sameAfterAssign = window[name] === m;
    out.strictAssign = (function () {
      "use strict";
      try { window[name] = 1; return "no error"; } catch (e) { return e.constructor.name; }
    })();
    try { out.deleteResult = delete window[name]; } catch (e) { out.deleteResult = "threw"; }
    out.sameAfterDelete = window[name] === m;
    try { m.version = "9.9.9"; } catch (e) {}
    try { m.extra = 1; } catch (e) {}
    out.afterWrites = JSON.stringify(m);
  }
  return out;
}

function settled(promise) {
  return promise.then(function (v) { return { resolved: v }; },
                      function (e) { return { rejected: e, rejectedType: kindOf(e) }; });
}

// A message straight to the bridge's handler, bypassing the shell's object.
function direct(message) {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.korvalun;
  if (!handler) return Promise.resolve({ unavailable: true });
  try {
    return handler.postMessage(message).then(
      function (v) { return { resolved: v }; },
      function (e) { return { rejected: String(e) }; });
  } catch (e) {
    return Promise.resolve({ threw: String(e) });
  }
}

function directAttempts() {
  const call = { command: "storage_info", args: null };
  return Promise.all([
    direct(call),
    direct(Object.assign({ key: "KORVALUN_BRIDGE_KEY" }, call)),
    direct(Object.assign({ key: "" }, call)),
  ]).then(function (r) { return { noKey: r[0], placeholderKey: r[1], emptyKey: r[2] }; });
}
"""

TOP_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Page scripts</title>
<script src="/standin.js"></script></head>
<body>
<script>
%s
(async function () {
  const phase = new URLSearchParams(location.search).get("phase");
  const report = { phase: phase, marker: markerFacts(), facts: standin.facts() };
  report.statusKind = window.klNativeStorage ? typeof window.klNativeStorage.status : "none";
  const shell = window.__KORVALUN__;
  report.invokeKind = shell ? typeof shell.invoke : "none";
  if (phase === "2") {
    await standin.report("phase2", report);
    return;
  }

  if (shell) report.unknownCommand = await settled(shell.invoke("e2e_no_such_command", {}));
  if (window.klNativeStorage) {
    const p = window.klNativeStorage.status();
    report.statusIsPromise = p instanceof Promise;
    report.status = await settled(p);
  }
  report.direct = await directAttempts();

  // Same document, new address: the objects must be the very ones the document started with.
  const objects = [window.__KORVALUN_LINUX_WRAPPER__, window.klNativeStorage, window.__KORVALUN__];
  const same = function () {
    return window.__KORVALUN_LINUX_WRAPPER__ === objects[0] &&
           window.klNativeStorage === objects[1] && window.__KORVALUN__ === objects[2];
  };
  await new Promise(function (done) {
    window.addEventListener("hashchange", done, { once: true });
    location.hash = "#moved";
  });
  report.afterHash = { href: location.href, same: same() };
  history.pushState({ pushed: true }, "", "/korvalun/e2e/pushed-address?x=1");
  await standin.settle();
  report.afterPush = { href: location.href, same: same() };
  await standin.report("phase1", report);

  // Website data of every kind that the page can write.
  localStorage.setItem("e2e-local", "kept");
  document.cookie = "e2e_cookie=kept; path=/; max-age=3600; secure";
  const db = await new Promise(function (done, fail) {
    const open = indexedDB.open("e2e-db", 1);
    open.onupgradeneeded = function () { open.result.createObjectStore("things"); };
    open.onsuccess = function () { done(open.result); };
    open.onerror = function () { fail(String(open.error)); };
  });
  await new Promise(function (done) {
    const tx = db.transaction("things", "readwrite");
    tx.objectStore("things").put("kept", "e2e-key");
    tx.oncomplete = done;
  });
  db.close();
  await standin.report("data", { local: localStorage.getItem("e2e-local"), cookie: document.cookie });

  await standin.waitSignal("new-document");
  location.assign("/korvalun/e2e/scripts.html?phase=2");
})();
</script>
<iframe src="/korvalun/e2e/frame.html"></iframe>
</body></html>
""" % COMMON

FRAME_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head><body>
<script>
%s
(async function () {
  await standin.report("frame", { facts: standin.facts(), marker: markerFacts(),
                                  direct: await directAttempts() });
})();
</script></body></html>
""" % COMMON


def refused(outcome):
    """A direct bridge call counts as refused unless it resolved with a successful envelope."""
    value = harness.envelope(outcome.get("resolved"))
    return not (isinstance(value, dict) and value.get("ok") is True)


def files_under(root, word):
    """Files below root whose path (relative to root) contains word, any case."""
    root = pathlib.Path(root)
    return [p for p in root.rglob("*")
            if p.is_file() and word in str(p.relative_to(root)).lower()]


class PageScriptsTest(unittest.TestCase):
    def check_marker(self, marker):
        expected_json = json.dumps({"arch": "x86_64", "version": VERSION}, separators=(",", ":"))
        if platform.machine() != "x86_64":
            expected_json = None  # the architecture's name is this build's own choice
        self.assertEqual(marker["type"], "object")
        self.assertEqual(marker["ownKeys"], ["arch", "version"])
        self.assertTrue(marker["frozen"])
        self.assertEqual(marker["descriptor"],
                         {"writable": False, "enumerable": False, "configurable": False})
        self.assertFalse(marker["inWindowKeys"])
        self.assertTrue(marker["sameAfterAssign"])
        self.assertEqual(marker["strictAssign"], "TypeError")
        self.assertIs(marker["deleteResult"], False)
        self.assertTrue(marker["sameAfterDelete"])
        self.assertEqual(marker["afterWrites"], marker["json"])
        if expected_json:
            self.assertEqual(marker["json"], expected_json)
        else:
            self.assertIn('"version":"%s"' % VERSION, marker["json"])

    def test_page_scripts(self):
        pages = {"/korvalun/e2e/scripts.html": TOP_PAGE, "/korvalun/e2e/frame.html": FRAME_PAGE}
        with harness.Desktop(pages=pages) as desk:
            app = desk.launch("/korvalun/e2e/scripts.html?phase=1")
            app.window()
            first = desk.report("phase1")
            frame = desk.report("frame")

            with self.subTest("marker object"):
                self.check_marker(first["marker"])
            with self.subTest("klNativeStorage and the shell's object"):
                self.assertEqual(first["statusKind"], "function")
                self.assertEqual(first["invokeKind"], "function")
                self.assertTrue(first["statusIsPromise"])
                if "rejected" in first["status"]:
                    self.assertEqual(first["status"]["rejectedType"], "string")
            with self.subTest("a command nobody takes rejects with a plain string"):
                self.assertEqual(first["unknownCommand"].get("rejectedType"), "string",
                                 first["unknownCommand"])
            with self.subTest("bridge calls without the key are refused in the top frame"):
                for name, outcome in first["direct"].items():
                    self.assertTrue(refused(outcome), "%s: %s" % (name, outcome))
            with self.subTest("a frame of the hosted origin gets neither object"):
                self.assertEqual(frame["facts"]["origin"], harness.ORIGIN)
                self.assertFalse(frame["facts"]["top"])
                self.assertEqual(frame["marker"]["type"], "undefined")
                self.assertEqual(frame["facts"]["klNativeStorage"], "undefined")
                self.assertEqual(frame["facts"]["shellObject"], "undefined")
            with self.subTest("the frame's direct bridge calls are refused"):
                for name, outcome in frame["direct"].items():
                    self.assertTrue(refused(outcome), "%s: %s" % (name, outcome))
            with self.subTest("fragment change and pushState keep the document's objects"):
                self.assertTrue(first["afterHash"]["href"].endswith("#moved"))
                self.assertTrue(first["afterHash"]["same"])
                self.assertTrue(first["afterPush"]["href"].endswith("/pushed-address?x=1"))
                self.assertTrue(first["afterPush"]["same"])

            data = desk.report("data")
            self.assertEqual(data["local"], "kept")
            # WebKit writes local storage and IndexedDB to disk a little later; its HTTP cache
            # folder shows up when the network process starts.
            wanted = ("localstorage", "indexeddb", "webkitcache")
            try:
                harness.wait_until(lambda: all(files_under(desk.data_dir, w) for w in wanted),
                                   30, interval=0.5, what="website data on disk")
            except harness.Failure:
                pass
            with self.subTest("website data and caches land in the web data directory"):
                for word in wanted:
                    self.assertTrue(files_under(desk.data_dir, word), word)
                cookies = desk.data_dir / "cookies"
                self.assertTrue(cookies.is_file(), "cookie file")
                self.assertIn("e2e_cookie", cookies.read_text(errors="replace"))
            with self.subTest("and nowhere else"):
                for home in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME", "XDG_CONFIG_HOME"):
                    for word in wanted:
                        stray = [p for p in files_under(desk.homes[home], word)
                                 if desk.data_dir not in p.parents]
                        self.assertEqual(stray, [], "%s under %s" % (word, home))

            desk.signal("new-document")
            second = desk.report("phase2")
            with self.subTest("a new document runs the scripts afresh"):
                self.assertTrue(second["facts"]["href"].endswith("/korvalun/e2e/scripts.html?phase=2"))
                self.check_marker(second["marker"])
                self.assertEqual(second["statusKind"], "function")
                self.assertEqual(second["invokeKind"], "function")

            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
