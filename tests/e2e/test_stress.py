"""Stress and faults in the real program: a hundred storage reports at once; malformed,
huge and deeply nested bridge messages; a storage walk over a tree that changes under it;
two hundred external links clicked by script; the web process killed from outside. After each the
program still runs and the page still gets answers."""

import os
import pathlib
import shutil
import signal
import threading
import time
import unittest

import harness

PAGE = "/korvalun/e2e/stress.html"
LINKS = 200
BURST = ["https://elsewhere.example/stress/%d" % n for n in range(LINKS)]

# The page counts its loads (the stand-in keeps every report), so that after a reload it
# listens under fresh keys and does not replay the commands of the document before it.
STRESS_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Stress</title><script src="/standin.js"></script>
</head><body><div id="links" style="display:none">%s</div>
<script>
"use strict";
const handler = window.webkit.messageHandlers.korvalun;
const settle = (p) => Promise.resolve(p).then(
  (v) => ({ resolved: v }), (e) => ({ rejected: typeof e === "string" ? e : String(e) }));
// A raw message straight to the handler, as a frame without the shell's object could send it.
// A synchronous throw of postMessage (a value it cannot send at all) is reported as such.
function raw(value) {
  try { return settle(handler.postMessage(value)); }
  catch (e) { return Promise.resolve({ thrown: String(e) }); }
}
// The engine drops a value nested deeper than its own serialiser allows (some 40,000 levels)
// before the program sees it, and that promise never settles: such a message gets a bounded
// wait, and the check is that the program is unharmed.
function bounded(promise) {
  return Promise.race([promise, new Promise((done) => setTimeout(() => done({ unanswered: true }), 5000))]);
}
function nested(levels) {
  let v = 0;
  for (let i = 0; i < levels; i++) v = [v];
  return v;
}
const version = () => settle(window.__KORVALUN__.invoke("app.version"));
const commands = {
  async storageBurst() {
    const all = await Promise.all(Array.from({ length: 100 }, () => settle(klNativeStorage.status())));
    return { resolved: all.filter((r) => r.resolved && typeof r.resolved.appDataBytes === "number").length,
             other: all.filter((r) => !r.resolved).slice(0, 3) };
  },
  async malformed() {
    const huge = "x".repeat(20 * 1024 * 1024);
    const shell = window.__KORVALUN__;
    const cases = {
      number: () => raw(42),
      string: () => raw("storage_info"),
      null: () => raw(null),
      array: () => raw(["storage_info"]),
      noCommand: () => raw({ args: {} }),
      numberCommand: () => raw({ command: 7 }),
      unkeyed: () => raw({ command: "storage_info" }),
      rawHuge: () => raw({ command: "app.version", args: huge }),
      rawDeep: () => raw({ command: "app.version", args: nested(20000) }),
      rawDeepest: () => bounded(raw({ command: "app.version", args: nested(100000) })),
      keyedNumberCommand: () => settle(shell.invoke(7)),
      keyedHuge: () => settle(shell.invoke("app.version", { text: huge })),
      keyedDeep: () => settle(shell.invoke("app.version", nested(20000))),
      keyedDeepest: () => bounded(settle(shell.invoke("app.version", nested(100000)))),
    };
    const out = {};
    for (const [name, send] of Object.entries(cases)) {
      await standin.report("sending", name);
      out[name] = await send();
    }
    out.after = await version();
    return out;
  },
  async walks() {
    const all = [];
    for (let i = 0; i < 30; i++) all.push(await settle(klNativeStorage.status()));
    return { resolved: all.filter((r) => r.resolved && typeof r.resolved.appDataBytes === "number").length,
             other: all.filter((r) => !r.resolved).slice(0, 3) };
  },
  async links() {
    for (const a of document.querySelectorAll("#links a")) a.click();
    return { clicked: document.querySelectorAll("#links a").length };
  },
  ping() { return version(); },
};
window.addEventListener("load", async function () {
  const generation = (await (await fetch("/__reports?key=loaded")).json()).length;
  await standin.report("loaded", { generation: generation, href: location.href });
  for (let n = 1; ; n++) {
    const command = await standin.waitSignal("g" + generation + "-cmd" + n);
    const result = await commands[command]();
    await standin.report("g" + generation + "-done" + n, { command: command, result: result });
  }
});
</script></body></html>
""" % "".join('<a href="%s">l</a>' % a for a in BURST)


class Page:
    """Runs the page's commands, one at a time, in the document of one generation."""

    def __init__(self, desk, generation):
        self.desk, self.generation, self.count = desk, generation, 0

    def run(self, name, timeout=60):
        self.count += 1
        self.desk.signal("g%d-cmd%d" % (self.generation, self.count), name)
        try:
            done = self.desk.report("g%d-done%d" % (self.generation, self.count),
                                    timeout=timeout)
        except harness.Failure as failure:
            sent = self.desk.reports("sending")
            raise harness.Failure("%s (last message sent: %s)"
                                  % (failure, sent[-1] if sent else None)) from None
        return done["result"]


def fill_tree(root, dirs=40, files=50):
    for d in range(dirs):
        folder = root / ("WebKit" if d % 2 else "IndexedDB") / ("d%d" % d)
        folder.mkdir(parents=True, exist_ok=True)
        for f in range(files):
            (folder / ("f%d" % f)).write_bytes(b"x" * 100)


def churn(root, stop, deadline):
    """Creates and removes files and whole directories under root until stop or deadline."""
    n = 0
    while not stop.is_set() and time.monotonic() < deadline:
        folder = root / "churn" / ("c%d" % (n % 8))
        try:
            if folder.exists():
                shutil.rmtree(folder)
            else:
                folder.mkdir(parents=True)
                for f in range(30):
                    (folder / ("f%d" % f)).write_bytes(b"y" * 10)
        except OSError:
            pass  # the walk and this loop race on purpose
        n += 1


def web_processes(pid, name="WebKitWebProces"):
    """Pids of the WebKitWebProcess processes below pid (or of those whose name, as the kernel
    cuts it to 15 bytes, begins with name)."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            ppid = int(stat[stat.rfind(")") + 2:].split()[1])
            children.setdefault(ppid, []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        for child in children.get(current, []):
            todo.append(child)
            try:
                comm = (pathlib.Path("/proc") / str(child) / "comm").read_text().strip()
            except OSError:
                continue
            if comm.startswith(name):
                found.append(child)
    return found


def is_rejection(answer):
    """A clear rejection: a raw message gets the bridge's envelope with a text, a call through
    the page object a rejected promise with a text."""
    if "resolved" in answer:
        value = harness.envelope(answer["resolved"])
        return (isinstance(value, dict) and value.get("ok") is False
                and isinstance(value.get("error"), str) and value["error"] != "")
    return isinstance(answer.get("rejected"), str) and answer["rejected"] != ""


class StressTest(unittest.TestCase):
    def test_stress_and_faults(self):
        with harness.Desktop(pages={PAGE: STRESS_PAGE}) as desk:
            app = desk.launch(PAGE)
            app.window()
            self.assertEqual(desk.report("loaded")["generation"], 0)
            page = Page(desk, 0)

            with self.subTest("a hundred storage reports at once"):
                result = page.run("storageBurst")
                self.assertEqual(result["resolved"], 100, result["other"])

            with self.subTest("malformed messages"):
                result = page.run("malformed", timeout=120)
                for name, answer in result.items():
                    if name == "after":
                        continue
                    with self.subTest(message=name):
                        if name.endswith("Deepest") and answer.get("unanswered"):
                            continue  # dropped by the engine, see bounded() in the page
                        self.assertTrue(is_rejection(answer), answer)
                self.assertIn("resolved", result["after"], "the bridge still answers")
                self.assertTrue(app.running())

            with self.subTest("the tree changes while it is walked"):
                fill_tree(desk.data_dir)
                fill_tree(desk.cache_dir, dirs=10)
                stop = threading.Event()
                threads = [threading.Thread(target=churn, args=(root, stop, time.monotonic() + 60))
                           for root in (desk.data_dir, desk.cache_dir)]
                for thread in threads:
                    thread.start()
                try:
                    result = page.run("walks", timeout=90)
                finally:
                    stop.set()
                    for thread in threads:
                        thread.join()
                self.assertEqual(result["resolved"], 30, result["other"])

            with self.subTest("two hundred external links clicked by script in a burst"):
                self.assertEqual(page.run("links")["clicked"], LINKS)
                self.assertIn("resolved", page.run("ping"), "the window still answers")
                time.sleep(2)
                self.assertEqual(desk.opened(), [], "a script's clicks launch nothing")

            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)

    def test_web_process_killed_from_outside(self):
        with harness.Desktop(pages={PAGE: STRESS_PAGE}) as desk:
            app = desk.launch(PAGE)
            app.window()
            self.assertEqual(desk.report("loaded")["generation"], 0)
            self.assertIn("resolved", Page(desk, 0).run("ping"))
            victims = web_processes(app.process.pid)
            self.assertTrue(victims, "a web process runs below the program")
            for pid in victims:
                os.kill(pid, signal.SIGKILL)
            again = desk.report("loaded", index=1, timeout=60)
            self.assertEqual(again["generation"], 1)
            self.assertEqual(again["href"], desk.url(PAGE))
            self.assertIn("resolved", Page(desk, 1).run("ping"), "the new page has a bridge")

            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
