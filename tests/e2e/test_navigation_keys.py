"""Reload, back and forward the way users know them: F5 and Ctrl+R reload, Alt+Left and
Alt+Right and the mouse's side buttons go back and forward. And when the page's web process
ends: once, the page is loaded again by itself; twice in a row, the window shows its own page
with Try again instead of reloading for ever (and never a white window)."""

import os
import pathlib
import signal
import time
import unittest

import harness
from test_stress import web_processes

FIRST = "/korvalun/e2e/keys-first.html"
SECOND = "/korvalun/e2e/keys-second.html"
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Keys</title>
<script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } a { display: block; height: 40px;
width: 300px; margin: 4px; }</style></head>
<body><a id="next" href="%s">next</a>
<script>
window.addEventListener("pageshow", function () {
  const r = document.getElementById("next").getBoundingClientRect();
  standin.report("shown", { path: location.pathname,
                            next: [Math.round(r.left + 20), Math.round(r.top + r.height / 2)] });
});
</script></body></html>"""

class NavigationKeysTest(unittest.TestCase):
    def test_reload_back_forward(self):
        with harness.Desktop(pages={FIRST: PAGE % SECOND, SECOND: PAGE % FIRST}) as desk:
            app = desk.launch(FIRST)
            wid = app.window()
            first = desk.report("shown")
            self.assertEqual(first["path"], FIRST)
            desk.click_page(wid, *first["next"])
            steps = [
                ("a link", None, SECOND),
                ("Alt+Left", ("key", "alt+Left"), FIRST),
                ("Alt+Right", ("key", "alt+Right"), SECOND),
                ("the back button", ("button", 8), FIRST),
                ("the forward button", ("button", 9), SECOND),
                ("F5", ("key", "F5"), SECOND),
                ("Ctrl+R", ("key", "ctrl+r"), SECOND),
            ]
            for index, (what, action, path) in enumerate(steps, start=1):
                with self.subTest(what):
                    if action and action[0] == "key":
                        desk.key(wid, action[1])
                    elif action:
                        desk.press_button_page(wid, 400, 400, action[1])
                    shown = desk.report("shown", index=index, timeout=30)
                    self.assertEqual(shown["path"], path)
            with self.subTest("the right-click menu of a link, for the eye"):
                # Its entries are not readable from outside; the screenshot shows a link's menu
                # without "Open Link in New Window".
                last = desk.report("shown", index=len(steps), timeout=5)
                desk.press_button_page(wid, last["next"][0], last["next"][1], 3)
                time.sleep(1.5)
                SCREENSHOTS.mkdir(parents=True, exist_ok=True)
                harness.desktop.x_tool(desk.display, "import", "-window", "root",
                                       "png:" + str(SCREENSHOTS / "context-menu-link.png"))
                desk.key(wid, "Escape")
            self.assertEqual(desk.opened(), [])
            self.assertEqual(app.close(), 0)

    def test_web_process_gone(self):
        with harness.Desktop(pages={FIRST: PAGE % SECOND}) as desk:
            app = desk.launch(FIRST)
            app.window()
            desk.report("shown")
            for pid in web_processes(app.process.pid):
                os.kill(pid, signal.SIGKILL)
            again = desk.report("shown", index=1, timeout=60)
            self.assertEqual(again["path"], FIRST, "loaded again by itself after one end")
            for pid in web_processes(app.process.pid):
                os.kill(pid, signal.SIGKILL)
            line = harness.wait_until(
                lambda: [l for l in app.stderr().splitlines() if "showing the failure page" in l],
                30, what="the failure page after the second end")[0]
            self.assertIn("stopped working", line)
            self.assertTrue(app.running())
            self.assertEqual(len(desk.reports("shown")), 2, "no reload after the second end")
            self.assertEqual(desk.opened(), [])
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
