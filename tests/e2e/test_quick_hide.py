"""Quick hide: Escape pressed twice, Ctrl+Shift+H and the application's `hide` action on the
session bus each take the window off the screen at once (a screenshot of the whole screen
has no pixel of the page left), a single Escape still belongs to the page, the page keeps
running while hidden, and activating the application again brings the window back."""

import os
import subprocess
import time
import unittest

import harness

PAGE = "/korvalun/e2e/hide.html"
# A colour of the page's own, found nowhere else on the test's screen.
COLOUR = "#ff00ff"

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


class QuickHideTest(unittest.TestCase):
    def setUp(self):
        self.pings = 0

    def page_pixels(self, desk):
        """How much of the whole screen shows the page's colour (0 when none of it)."""
        return desk.screen_share(COLOUR)

    def ping(self, desk):
        """The page answers while hidden too: its timers and loads go on."""
        desk.signal("ping%d" % self.pings)
        answer = desk.report("pong", index=self.pings)
        self.pings += 1
        return answer

    def bring_back(self, desk):
        subprocess.run(["gdbus", "call", "--session", "--dest", harness.APP_ID,
                        "--object-path", "/" + harness.APP_ID.replace(".", "/"),
                        "--method", "org.gtk.Application.Activate", "{}"],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=desk.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        harness.wait_until(lambda: self.page_pixels(desk) > 0, 20, what="the window back")

    def test_every_way_to_hide(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            harness.wait_until(lambda: self.page_pixels(desk) > 0, 20, what="the page shown")

            desk.key(wid, "Escape")
            time.sleep(1)
            self.assertEqual(desk.windows(), [wid], "one Escape hid the window")
            self.assertGreater(self.page_pixels(desk), 0, "one Escape hid the page")
            self.assertEqual(self.ping(desk)["escapes"], 1, "the page did not get its Escape")

            ways = [("Escape twice", lambda w: desk.key(w, "Escape", "Escape")),
                    ("Ctrl+Shift+H", lambda w: desk.key(w, "ctrl+shift+h")),
                    ("the hide action", lambda w: desk.activate("hide"))]
            for name, hide in ways:
                with self.subTest(name):
                    wid = app.window()
                    hide(wid)
                    harness.wait_until(lambda: self.page_pixels(desk) == 0, 10,
                                       what="no pixel of the page after " + name)
                    self.assertEqual(desk.windows(), [], "the window is still listed")
                    self.ping(desk)
                    self.bring_back(desk)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
