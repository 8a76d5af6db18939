"""Forget this device ends the session it forgets: after a sign-in to the server (HTTP Basic
through the program's own dialog), three pages of history, the engine's salts on disk, and a
keepalive fetch and a beacon still waiting for answers that come three seconds later with
Set-Cookie, the page after the forget starts as a first start does: history.length is 1 and
Back loads nothing, the protected address asks for the sign-in again, no late cookie arrives
(neither in the page nor in the cookie file), and no salt file of the engine is left as it
was."""

import os
import time
import unittest

import harness
from test_http_auth import FRAME, sign_in

START = "/korvalun/e2e/session-start.html"
RESULT = "/korvalun/e2e/session-result.html"
SIGNED = "/korvalun/e2e/session-signed.html"
AFTER = "/korvalun/e2e/session-after.html"
INNER = "/korvalun/e2e/session-inner.html"
LATE_FETCH = "/korvalun/e2e/late-fetch"
LATE_BEACON = "/korvalun/e2e/late-beacon"
QUESTION = "Forget this device"
DIALOG = "Sign in"
DELAY = 3

HEAD = """<!doctype html><html><head><meta charset="utf-8"><script src="/standin.js"></script>
<script>
""" + FRAME + """</script></head><body>
"""

PAGES = {
    START: HEAD + """<script>
(async function () {
  await standin.report("start", history.length);
  location.href = "%s";
})();
</script></body></html>""" % RESULT,
    # A drug-checking result: its page must never come back from the server after a forget.
    RESULT: HEAD + """<script>
(async function () {
  await standin.report("result", history.length);
  location.href = "%s";
})();
</script></body></html>""" % SIGNED,
    SIGNED: HEAD + """<script>
(async function () {
  await standin.report("signed-in", await frame("/__auth%(inner)s"));
  // The engine keeps salts of its own for what the page asks of the devices.
  await navigator.mediaDevices.enumerateDevices();
  fetch("%(fetch)s", {method: "POST", body: "x", keepalive: true});
  navigator.sendBeacon("%(beacon)s", "y");
  await standin.report("sent", history.length);
})();
</script></body></html>""" % {"inner": INNER, "fetch": LATE_FETCH, "beacon": LATE_BEACON},
    AFTER: HEAD + """<script>
(async function () {
  await standin.report("after", {history: history.length, cookie: document.cookie});
  await standin.waitSignal("late");
  await standin.report("late", {history: history.length, cookie: document.cookie});
  await standin.report("protected", await frame("/__auth%s"));
})();
</script></body></html>""" % INNER,
    INNER: """<!doctype html><title>Signed in</title><body>Welcome</body>""",
}


def salts(folder):
    """The engine's salt files below folder and what each holds."""
    found = {}
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if name == "salt" or "deviceidhashsalts" in path:
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = f.read()
    return found


class ForgetSessionTest(unittest.TestCase):
    def test_nothing_of_the_session_outlives_the_forget(self):
        with harness.Desktop(pages=PAGES) as desk:
            for path, name in ((LATE_FETCH, "fetched"), (LATE_BEACON, "beaconed")):
                desk.answer(path, delay=DELAY, headers=[
                    ("Set-Cookie", "%s=signed-in; Max-Age=2592000; Path=/; Secure" % name)])
            app = desk.launch(START)
            app.window()
            self.assertEqual(desk.report("start"), 1, "a first start's history")
            sign_in(desk, desk.wait_window(DIALOG))
            self.assertEqual(desk.report("signed-in"), "Signed in")
            self.assertEqual(desk.report("sent"), 3)
            # Both requests are at the server, which answers them later.
            harness.wait_until(lambda: desk.reports("POST " + LATE_FETCH) and
                               desk.reports("POST " + LATE_BEACON), 10,
                               what="the keepalive fetch and the beacon sent")
            before = salts(desk.data_dir)
            self.assertTrue(before, "the engine keeps salts")

            desk.set_start(AFTER)
            desk.activate("forget")
            desk.keys(desk.wait_window(QUESTION), "alt+f")
            after = desk.report("after")
            with self.subTest("the history is a first start's"):
                self.assertEqual(after["history"], 1)
            harness.wait_until(lambda: desk.reports("answered " + LATE_FETCH) and
                               desk.reports("answered " + LATE_BEACON), 3 * DELAY,
                               what="the late answers sent")
            time.sleep(1)  # for an answer that got through to land
            desk.signal("late")
            late = desk.report("late")
            with self.subTest("no answer of the forgotten session lands"):
                self.assertEqual((after["cookie"], late["cookie"]), ("", ""))
                cookies = desk.data_dir / "cookies"
                text = cookies.read_text() if cookies.exists() else ""
                self.assertNotIn("signed-in", text)
            with self.subTest("the server's sign-in is asked again"):
                harness.wait_until(lambda: desk.reports("protected") or
                                   desk.windows_named(DIALOG), 20,
                                   what="the protected frame loaded or the sign-in asked")
                asked = bool(desk.windows_named(DIALOG))
                if asked:
                    desk.keys(desk.wait_window(DIALOG), "alt+c")  # "Cancel"
                self.assertEqual((asked, desk.report("protected")), (True, "sign in first"))
                self.assertEqual(desk.reports("auth"), ["tester"], "signed in requests")
            with self.subTest("Back loads nothing of the forgotten session"):
                desk.key(app.window(), "alt+Left")
                time.sleep(2)
                self.assertEqual([len(desk.reports(k)) for k in ("start", "result", "signed-in",
                                                                 "after")], [1, 1, 1, 1])
            with self.subTest("no salt of the engine is left as it was"):
                now = salts(desk.data_dir)
                kept = sorted(p for p, held in before.items() if now.get(p) == held)
                self.assertEqual(kept, [])
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
