"""The real lock is told from a page's copy of it by what no page can draw. A page here draws
"KorvaLUN is locked" and a password field of its own, with the keyboard in it; the real lock
beside it changes the window's header bar, above the page's area (a subtitle and a lock icon),
and its password field is there too: what the user types at the lock shows above the page's
area and nowhere in it, and the page's field gets none of it. Locked full screen, the window
leaves full screen, so that the header bar is there to be seen. So under a window manager's
title bar (the header bar inside the window) and on GNOME (the header bar is the title bar)."""

import os
import pathlib
import unittest

import harness
from test_lock import COLOUR, LockChecks

PAGE = "/korvalun/e2e/lock-copy.html"
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"

# The page's copy of the lock, as a page that saw the lock come and go would draw it.
COPY = """<!doctype html>
<html><head><meta charset="utf-8"><title>Lock</title><script src="/standin.js"></script>
</head><body style="margin:0;height:100vh;background:#f6f5f4;font-family:sans-serif">
<div style="height:12px;background:%s"></div>
<div style="text-align:center;padding-top:200px">
  <p style="font-size:20px;font-weight:bold">KorvaLUN is locked</p>
  <p>Type your login password to unlock.</p>
  <input id="copy" type="password" placeholder="Password" autofocus>
  <p>That is not the password. Try again.</p>
</div>
<script>
(async function () {
  document.getElementById("copy").focus();
  await standin.settle();
  await standin.report("loaded", { width: window.innerWidth, height: window.innerHeight });
  for (let i = 0; ; i++) {
    await standin.waitSignal("ping" + i);
    await standin.report("pong", { typed: document.getElementById("copy").value });
  }
})();
</script></body></html>
""" % COLOUR


def changed(before, after):
    """The rows of the pixels that differ between two screenshots' rows."""
    return sorted({y for y, (a, b) in enumerate(zip(before, after)) for p, q in zip(a, b)
                   if p != q})


class LockHeaderTest(LockChecks, unittest.TestCase):
    def shot(self, desk, wid, name):
        SCREENSHOTS.mkdir(parents=True, exist_ok=True)
        geometry = desk.geometry(wid)
        path = desk.screenshot(wid, SCREENSHOTS / name)
        return desk.pixels(path, 0, 0, geometry["width"], geometry["height"])

    def test_the_real_lock_is_above_the_page(self):
        cases = [("under the window manager's title bar", {}),
                 ("the header bar is the title bar on GNOME", {"XDG_CURRENT_DESKTOP": "GNOME"})]
        for what, env in cases:
            with self.subTest(what):
                self.look_at_the_lock(env, len(env))

    def look_at_the_lock(self, env, tag):
        self.pings = 0
        with harness.Desktop(pages={PAGE: COPY}, window_manager=True) as desk:
            app, wid = self.launch(desk, page=PAGE, env=env)
            page = desk.report("loaded")
            geometry = desk.geometry(wid)
            # Where the page's area begins: below the header bar (and the toolkit's thin frame
            # round a window that draws its own title bar).
            border = (geometry["width"] - page["width"]) // 2
            top = geometry["height"] - border - page["height"]
            self.assertGreaterEqual(top, 30, (geometry, page))
            copy = self.shot(desk, wid, "lock-copy-%d.png" % tag)

            desk.activate("lock")
            self.wait_locked(desk, app, "at the user's word", 1)
            locked = self.shot(desk, wid, "lock-real-%d.png" % tag)
            with self.subTest("the header says it is locked, where the page cannot draw"):
                rows = changed(copy[:top], locked[:top])
                self.assertTrue(rows, "the header bar looks as it does under the page's copy")

            # The keyboard is in the real field from the lock on: what is typed shows there.
            desk.type(wid, "abcdef")
            typed = self.shot(desk, wid, "lock-real-typed-%d.png" % tag)
            with self.subTest("the password field is above the page's area"):
                rows = changed(locked, typed)
                self.assertTrue(rows, "nothing typed showed")
                self.assertLess(max(rows), top, rows)
            desk.key(wid, *["BackSpace"] * 6)

            self.unlock(desk, app, wid, self.account.password, 1)
            with self.subTest("the page's field got nothing typed at the lock"):
                self.assertEqual(self.ping(desk), {"typed": ""})
            with self.subTest("unlocked, the header is as before"):
                back = self.shot(desk, wid, "lock-unlocked-%d.png" % tag)
                self.assertEqual(changed(copy[:top], back[:top]), [])

            with self.subTest("locked full screen, the window leaves full screen"):
                desk.key(wid, "F11")
                harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in desk.wm_state(wid), 15,
                                   what="full screen")
                desk.activate("lock")
                self.wait_locked(desk, app, "at the user's word", 2)
                harness.wait_until(
                    lambda: "_NET_WM_STATE_FULLSCREEN" not in desk.wm_state(wid), 15,
                    what="the window out of full screen")
                self.unlock(desk, app, wid, self.account.password, 2)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
