"""Which page may call which command, seen from real pages: the storage command at the
application's addresses and elsewhere on the hosted origin, the standard queries, the window
commands that no grant allows, the logging and opener objects, names that differ in case or
spacing, and a frame that talks to the bridge on its own. One program start walks through
every address; the pages hand the walk on through session storage."""

import unittest

import harness

ACL = "Command %s not allowed by ACL"

COMMON = r"""
function settled(promise) {
  return Promise.resolve(promise).then(
    function (v) { return { resolved: v }; },
    function (e) { return { rejected: e, rejectedType: e === null ? "null" : typeof e }; });
}
"""

# The addresses the walk visits after the first page, in order. "/korvalun", "/korvalun/"
# and the capitals get pages of their own from the overlay.
WALK = ["/korvalun", "/korvalun/", "/korvalun?tab=1#top", "/korvalun/e2e/deeper/page.html",
        "/korvalun-x", "/", "/KORVALUN", "/elsewhere/page.html"]

WALK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Access walk</title>
<script src="/standin.js"></script></head><body><script>
%s
(async function () {
  const walk = %s;
  const step = Number(sessionStorage.getItem("access-step"));
  const shell = window.__KORVALUN__;
  await standin.report("step" + step, {
    href: location.href,
    storage: await settled(window.klNativeStorage ? window.klNativeStorage.status()
                                                  : Promise.reject("no klNativeStorage")),
    name: await settled(shell ? shell.app.name() : Promise.reject("no shell object")),
  });
  if (step + 1 < walk.length) {
    sessionStorage.setItem("access-step", String(step + 1));
    location.assign(walk[step + 1]);
  }
})();
</script></body></html>
""" % (COMMON, str(WALK).replace("'", '"'))

MAIN_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Access</title>
<script src="/standin.js"></script></head><body><script>
%s
(async function () {
  const shell = window.__KORVALUN__;
  await standin.waitSignal("window-read");
  const report = {
    name: await settled(shell.app.name()),
    version: await settled(shell.app.version()),
    close: await settled(shell.window.close({ label: "main" })),
    move: await settled(shell.window.set_position({ label: "main", x: 7, y: 9 })),
    retitle: await settled(shell.window.set_title({ label: "main", title: "Changed" })),
    log: await settled(shell.log.info("from the page")),
    opener: await settled(shell.opener.open_url("https://example.invalid/")),
    capital: await settled(shell.invoke("Storage_info")),
    trailingSpace: await settled(shell.invoke("storage_info ")),
    unknown: await settled(shell.invoke("e2e_no_such_command")),
    tray: await settled(shell.tray.new({})),
    storage: await settled(window.klNativeStorage.status()),
  };
  await standin.settle();
  await standin.report("main", report);
  await standin.waitSignal("walk");
  // A fresh start of the walk for this tab; the /korvalun redirect to this page ends here.
  await fetch("/__control", { method: "POST", headers: { "Content-Type": "application/json" },
                              body: JSON.stringify({ start: null }) });
  sessionStorage.setItem("access-step", "0");
  location.assign(%s);
})();
</script>
<iframe src="/korvalun/e2e/access-frame.html"></iframe>
</body></html>
""" % (COMMON, '"%s"' % WALK[0])

# A frame has no shell object; a message it posts to the bridge's handler itself carries no
# key and must be refused like a call the list refuses.
FRAME_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head><body><script>
%s
(async function () {
  const handler = window.webkit && window.webkit.messageHandlers &&
                  window.webkit.messageHandlers.korvalun;
  const post = function (message) {
    if (!handler) return Promise.resolve({ unavailable: true });
    try { return settled(handler.postMessage(message)); }
    catch (e) { return Promise.resolve({ threw: String(e) }); }
  };
  await standin.report("frame", {
    shellObject: typeof window.__KORVALUN__,
    name: await post({ command: "app.name", args: null }),
    storage: await post({ command: "storage_info", args: null }),
  });
})();
</script></body></html>
""" % COMMON


def rejected_with(outcome, text):
    return outcome.get("rejected") == text and outcome.get("rejectedType") == "string"


def frame_refused(outcome, command):
    """A frame's own message is refused: never an envelope that carries a value."""
    value = harness.envelope(outcome.get("resolved"))
    if isinstance(value, dict):
        return value.get("ok") is False and value.get("error") == ACL % command
    return "resolved" not in outcome


class AccessTest(unittest.TestCase):
    def test_access(self):
        pages = {"/korvalun/e2e/access.html": MAIN_PAGE,
                 "/korvalun/e2e/access-frame.html": FRAME_PAGE}
        for path in ("/korvalun/index.html", "/korvalun/e2e/deeper/page.html",
                     "/korvalun-x/index.html", "/index.html", "/KORVALUN/index.html",
                     "/elsewhere/page.html"):
            pages[path] = WALK_PAGE
        with harness.Desktop(pages=pages) as desk:
            app = desk.launch("/korvalun/e2e/access.html")
            wid = app.window()
            before = (desk.title(wid), desk.geometry(wid))
            desk.signal("window-read")
            main = desk.report("main")
            after = (desk.title(wid), desk.geometry(wid))

            with self.subTest("application name and version through the page object"):
                self.assertEqual(main["name"], {"resolved": "KorvaLUN"})
                self.assertEqual(main["version"], {"resolved": "1.620.1"})
            with self.subTest("closing, moving, retitling the window: refused, window unchanged"):
                for key, command in (("close", "window.close"), ("move", "window.set_position"),
                                     ("retitle", "window.set_title")):
                    self.assertTrue(rejected_with(main[key], ACL % command), main[key])
                self.assertEqual(after, before)
                self.assertEqual(desk.windows(), [wid])
                self.assertTrue(app.running())
            with self.subTest("logging and opener calls are refused"):
                self.assertTrue(rejected_with(main["log"], ACL % "log.write"), main["log"])
                self.assertTrue(rejected_with(main["opener"], ACL % "opener.open_url"),
                                main["opener"])
                self.assertEqual(desk.opened(), [])
            with self.subTest("other names are refused with the name as sent"):
                self.assertTrue(rejected_with(main["capital"], ACL % "Storage_info"))
                self.assertTrue(rejected_with(main["trailingSpace"], ACL % "storage_info "))
                self.assertTrue(rejected_with(main["unknown"], ACL % "e2e_no_such_command"))
            with self.subTest("a granted command without a handler gets the not-found answer"):
                self.assertEqual(main["tray"].get("rejectedType"), "string", main["tray"])
                self.assertNotEqual(main["tray"]["rejected"], ACL % "tray.new")
            with self.subTest("storage_info from a page below the application's path"):
                self.assertIn("resolved", main["storage"], main["storage"])

            frame = desk.report("frame")
            with self.subTest("a frame's own bridge calls are refused"):
                self.assertEqual(frame["shellObject"], "undefined")
                self.assertTrue(frame_refused(frame["name"], "app.name"), frame["name"])
                self.assertTrue(frame_refused(frame["storage"], "storage_info"), frame["storage"])

            desk.signal("walk")
            steps = [desk.report("step%d" % i) for i in range(len(WALK))]
            # Where the list lets storage_info through (and what the command then answers),
            # and where it refuses it; the standard queries pass everywhere on the origin.
            expected = {
                "/korvalun": "report", "/korvalun/": "report", "/korvalun?tab=1#top": "report",
                "/korvalun/e2e/deeper/page.html": "report", "/korvalun-x": "unsupported_origin",
                "/": ACL % "storage_info", "/KORVALUN": ACL % "storage_info",
                "/elsewhere/page.html": ACL % "storage_info",
            }
            for path, step in zip(WALK, steps):
                with self.subTest(path=path):
                    self.assertEqual(step["href"], desk.url(path))
                    self.assertEqual(step["name"], {"resolved": "KorvaLUN"})
                    if expected[path] == "report":
                        self.assertIsInstance(step["storage"].get("resolved"), dict,
                                              step["storage"])
                    else:
                        self.assertTrue(rejected_with(step["storage"], expected[path]),
                                        step["storage"])

            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
