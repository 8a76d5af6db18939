"""Quick hide: Escape pressed twice, Ctrl+Shift+H and the application's `hide` action on the
session bus each take the window off the screen at once (a screenshot of the whole screen
has no pixel of the page left), a single Escape still belongs to the page, the page keeps
running while hidden, and hiding locks the window: activating the application again brings
it back behind the cover, never the page, until the user's password unlocks it."""

import os
import subprocess
import time
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock

PAGE = "/korvalun/e2e/hide.html"
# A colour of the page's own, found nowhere else on the test's screen.
COLOUR = "#ff00ff"
HIDDEN_LOCKED = test_lock.LOCKED + " as the window hides"

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Hide</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">
<script>
let escapes = 0;
addEventListener("keydown", (event) => { if (event.key === "Escape") escapes++; });
(async function () {
  await standin.report("loaded", true);
  for (let i = 0; ; i++) {
    await standin.waitSignal("ping" + i);
    await standin.report("pong", {i: i, escapes: escapes});
  }
})();
</script></body></html>
""" % COLOUR


class QuickHideTest(test_lock.LockChecks, unittest.TestCase):
    def shown(self, desk):
        """Whether any of the page is on the whole screen."""
        return desk.screen_share(COLOUR) > 0

    def bring_back(self, desk):
        subprocess.run(["gdbus", "call", "--session", "--dest", harness.APP_ID,
                        "--object-path", "/" + harness.APP_ID.replace(".", "/"),
                        "--method", "org.gtk.Application.Activate", "{}"],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=desk.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        harness.wait_until(lambda: desk.windows() != [], 20, what="the window back")

    def test_every_way_to_hide(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app, wid = self.launch(desk, page=PAGE)

            desk.key(wid, "Escape")
            time.sleep(1)
            self.assertEqual(desk.windows(), [wid], "one Escape hid the window")
            self.assertTrue(self.shown(desk), "one Escape hid the page")
            self.assertEqual(self.ping(desk)["escapes"], 1, "the page did not get its Escape")

            ways = [("Escape twice", lambda w: desk.key(w, "Escape", "Escape")),
                    ("Ctrl+Shift+H", lambda w: desk.key(w, "ctrl+shift+h")),
                    ("the hide action", lambda w: desk.activate("hide"))]
            for count, (name, hide) in enumerate(ways, start=1):
                with self.subTest(name):
                    wid = app.window()
                    hide(wid)
                    harness.wait_until(lambda: not self.shown(desk), 10,
                                       what="no pixel of the page after " + name)
                    self.assertEqual(desk.windows(), [], "the window is still listed")
                    self.assertEqual(app.stderr().count(HIDDEN_LOCKED), count)
                    self.ping(desk)
                    self.bring_back(desk)
                    time.sleep(1)  # a page brought back would have painted by now
                    self.assertFalse(self.shown(desk), "the window came back without the lock")
                    self.unlock(desk, app, app.window(), self.account.password, count)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
