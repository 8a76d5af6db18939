"""A page that hangs its web process (a script that never returns) does not freeze the window
for good: within seconds of the user's next click a bar over the page says that the page is
not responding, with "Wait" (the bar goes, the page may yet come back) and "Reload" (the
process is ended and the page loaded again), and F5 reloads the same way while the page is
hung. A reload of a hung page is the user's choice: two of them in a row are no crash loop and
never bring up the page "The page stopped working"."""

import os
import pathlib
import time
import unittest

import harness

PAGE = "/korvalun/e2e/hung.html"
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"
BAR_COLOUR = "#7a3410"  # the bar's background
CLICK_AT = (600, 500)
# Seconds: the engine calls a process unresponsive 3 s after an event it did not take.
NOTICED = 30

# Reports each load; then hangs for good when the driver's "mode" says so.
HUNG_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Hung</title>
<script src="/standin.js"></script></head>
<body style="margin:0;height:100vh;background:#fff8e0;font:24px sans-serif">A page
<script>
(async function () {
  await standin.report("loaded", standin.facts());
  if (await standin.waitSignal("mode") === "hang") setTimeout(function () { for (;;) {} }, 300);
  else standin.report("answering", await standin.sync());
})();
</script></body></html>"""


def lines(app, text):
    return [line for line in app.stderr().splitlines() if text in line]


def bar_rows(desk, wid, name):
    """The rows of the top of the window on a screenshot, and the rows the bar takes."""
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    shot = desk.screenshot(wid, SCREENSHOTS / name)
    width = desk.geometry(wid)["width"]
    rows = desk.pixels(shot, 0, 0, width, 150)
    return rows, [y for y, row in enumerate(rows) if row.count(BAR_COLOUR) > width // 2]


def buttons(row, colour):
    """The x ranges of the bar's buttons along one row through them: the wide runs of pixels
    that are not the bar's own colour (the label's letters make only narrow ones)."""
    runs, start = [], None
    for x, pixel in enumerate(row + [colour]):
        if pixel != colour and start is None:
            start = x
        elif pixel == colour and start is not None:
            if x - start >= 30:
                runs.append((start, x))
            start = None
    return runs


class HungPageTest(unittest.TestCase):
    def wait_for_bar(self, desk, app, wid, count):
        deadline = time.monotonic() + NOTICED
        while len(lines(app, "the page is not responding")) < count:
            if time.monotonic() > deadline:
                raise harness.Failure("no not-responding bar within %d s" % NOTICED)
            # A click is an event that the hung process does not take; once more now and
            # then, in case the first came before the page's script began to spin.
            desk.click(wid, *CLICK_AT)
            end = time.monotonic() + 5
            while time.monotonic() < end and len(lines(app, "the page is not responding")) < count:
                time.sleep(0.2)

        def shown():
            rows, bar = bar_rows(desk, wid, "hung-bar.png")
            return (rows, bar) if bar else None
        return harness.wait_until(shown, 10, interval=0.5, what="the bar on the screen")

    def test_hung_page(self):
        with harness.Desktop(pages={PAGE: HUNG_PAGE}) as desk:
            desk.signal("mode", "hang")
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            time.sleep(1)  # the page's script begins to spin

            with self.subTest("the bar comes, and Wait puts it away"):
                rows, bar = self.wait_for_bar(desk, app, wid, 1)
                middle = rows[(bar[0] + bar[-1]) // 2]
                found = buttons(middle, BAR_COLOUR)
                self.assertEqual(len(found), 2, found)  # Wait, Reload
                wait, reload = [((a + b) // 2, (bar[0] + bar[-1]) // 2) for a, b in found]
                desk.click(wid, *wait)
                harness.wait_until(lambda: not bar_rows(desk, wid, "hung-waited.png")[1], 10,
                                   interval=0.5, what="the bar to go after Wait")

            with self.subTest("F5 ends the hung process and loads the page again"):
                desk.key(wid, "F5")
                again = desk.report("loaded", index=1, timeout=30)
                self.assertEqual(again["marker"], "object")

            with self.subTest("Reload does the same, and is no crash"):
                self.wait_for_bar(desk, app, wid, 2)
                desk.signal("mode", "stay")
                desk.click(wid, *reload)
                back = desk.report("loaded", index=2, timeout=30)
                self.assertEqual(back["marker"], "object")
                # A round trip through the bridge: the new process answers the program.
                self.assertIn("__standin_sync", str(desk.report("answering")))
                harness.wait_until(lambda: not bar_rows(desk, wid, "hung-reloaded.png")[1], 10,
                                   interval=0.5, what="the bar to go after Reload")
                self.assertEqual(lines(app, "showing the failure page"), [])
                self.assertEqual(len(lines(app, "ending the page's process")), 2)

            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
