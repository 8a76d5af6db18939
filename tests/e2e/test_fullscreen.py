"""Full screen is the user's: a page enters it only from the handler of a real press (a timer
after the press is too late, and Escape is no way back in), the window then says which host
covers the screen and how to leave, Escape leaves, and F11 toggles full screen for the user,
leaving the page's own full screen first. Runs under a window manager, which is what makes
a window full screen; the test reads its _NET_WM_STATE and looks at the screen."""

import os
import pathlib
import time
import unittest
import urllib.parse

import harness

PAGE = "/korvalun/e2e/fullscreen.html"
HOST = urllib.parse.urlsplit(harness.ORIGIN).netloc
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"
FULL = "_NET_WM_STATE_FULLSCREEN"
PAGE_COLOUR = "#fff8e0"
NOTICE_COLOUR = "#202b29"  # the notice's background
CLICK_AT = (600, 500)

# Each real click asks for full screen: the first from a timer 2.5 s later (the engine's own
# rule would still count the click then), every other one from the click's own handler. When
# the page leaves the full screen of the second click, it asks again from a timer, with no
# press but the one that left. Each attempt reports where the page stands a second later.
FULLSCREEN_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Full screen</title>
<script src="/standin.js"></script></head>
<body style="margin:0;height:100vh;background:%s;font:24px sans-serif">A page
<script>
let clicks = 0, retried = false;
function attempt(label) {
  let asked;
  try { asked = document.documentElement.requestFullscreen(); } catch (e) { asked = Promise.reject(e); }
  return Promise.resolve(asked).then(
    function () { return { resolved: true }; },
    function (e) { return { resolved: false, error: String((e && e.name) || e) }; })
  .then(function (r) {
    return new Promise(function (done) { setTimeout(done, 1000); }).then(function () {
      r.element = document.fullscreenElement !== null;
      return standin.report(label, r);
    });
  });
}
document.addEventListener("click", function () {
  clicks += 1;
  if (clicks === 1) setTimeout(function () { attempt("timer"); }, 2500);
  else attempt("click" + clicks);
});
document.addEventListener("fullscreenchange", function () {
  const inside = document.fullscreenElement !== null;
  standin.report("change", inside);
  if (!inside && clicks === 2 && !retried) {
    retried = true;
    setTimeout(function () { attempt("afterEscape"); }, 400);
  }
});
(async function () {
  await standin.report("ready", standin.facts());
  await standin.waitSignal("query");
  const fullscreen = await window.__KORVALUN__.window.is_fullscreen();
  standin.report("isFullscreen", { fullscreen: fullscreen, element: document.fullscreenElement !== null });
})();
</script></body></html>""" % PAGE_COLOUR


def notice_pixels(desk, wid, name):
    """How many pixels of the top of the window have the notice's colour, on a screenshot."""
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    shot = desk.screenshot(wid, SCREENSHOTS / name)
    width = desk.geometry(wid)["width"]
    rows = desk.pixels(shot, 0, 0, width, 120)
    return sum(row.count(NOTICE_COLOUR) for row in rows)


class FullscreenTest(unittest.TestCase):
    def wait_state(self, desk, wid, full, what):
        harness.wait_until(lambda: (FULL in desk.wm_state(wid)) == full, 15, interval=0.2,
                           what=what)

    def test_fullscreen_needs_a_fresh_press(self):
        with harness.Desktop(pages={PAGE: FULLSCREEN_PAGE}, window_manager=True) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("ready")
            self.assertNotIn(FULL, desk.wm_state(wid))

            with self.subTest("a timer 2.5 s after a real click does not enter"):
                desk.click(wid, *CLICK_AT)
                timer = desk.report("timer", timeout=30)
                time.sleep(1.5)  # time for the window manager, had the window asked
                self.assertNotIn(FULL, desk.wm_state(wid))
                self.assertFalse(timer["element"], timer)
                self.assertIn("refused full screen", app.stderr())

            with self.subTest("the click's own handler enters, with a notice naming the host"):
                desk.click(wid, *CLICK_AT)
                entered = desk.report("click2", timeout=30)
                self.assertEqual(entered, {"resolved": True, "element": True})  # a second on
                self.wait_state(desk, wid, True, "the window to be full screen")
                width, height = desk.screen_size()
                harness.wait_until(lambda: (desk.geometry(wid)["width"],
                                            desk.geometry(wid)["height"]) == (width, height),
                                   10, what="the window to cover the screen")
                self.assertIn("%s is now full screen" % HOST, app.stderr())
                self.assertGreater(notice_pixels(desk, wid, "fullscreen-notice.png"), 2000)
                # A few seconds later the notice is gone and the page has the whole screen.
                harness.wait_until(lambda: notice_pixels(desk, wid, "fullscreen-later.png") == 0,
                                   15, interval=1, what="the notice to go")

            with self.subTest("Escape leaves, and a timer after it does not enter again"):
                desk.key(wid, "Escape")
                self.wait_state(desk, wid, False, "the window to leave full screen")
                again = desk.report("afterEscape", timeout=30)
                time.sleep(1.5)
                self.assertNotIn(FULL, desk.wm_state(wid))
                self.assertFalse(again["element"], again)

            with self.subTest("F11 leaves the page's full screen"):
                desk.click(wid, *CLICK_AT)
                self.assertEqual(desk.report("click3", timeout=30),
                                 {"resolved": True, "element": True})
                self.wait_state(desk, wid, True, "the page's full screen")
                desk.key(wid, "F11")
                self.wait_state(desk, wid, False, "F11 to leave the page's full screen")
                harness.wait_until(lambda: desk.reports("change")[-1] is False, 10,
                                   what="the page to leave its full screen")

            with self.subTest("F11 toggles full screen for the user"):
                desk.key(wid, "F11")
                self.wait_state(desk, wid, True, "F11 to make the window full screen")
                desk.signal("query")
                self.assertEqual(desk.report("isFullscreen"),
                                 {"fullscreen": True, "element": False})
                desk.key(wid, "F11")
                self.wait_state(desk, wid, False, "F11 to leave full screen")

            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
