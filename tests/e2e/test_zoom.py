"""Zoom as browsers do it: Ctrl+plus, Ctrl+equal, Ctrl+minus, Ctrl+0, their keypad keys and
Ctrl+wheel step through the browsers' levels from 30 % to 300 %, the page lays itself out
for the level (fewer CSS pixels across the same window), and the level is back after a
restart. The engine's devicePixelRatio is the screen's alone and stays as it is."""

import json
import os
import stat
import unittest

import harness

PAGE = "/korvalun/e2e/zoom.html"

# Reports its width and pixel ratio at load and whenever either changes.
ZOOM_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Zoom</title>
<script src="/standin.js"></script></head>
<body style="font:20px sans-serif">Zoom test page
<script>
const key = new URLSearchParams(location.search).get("key") || "zoom";
let last = "";
function look() {
  const now = {width: innerWidth, ratio: Math.round(devicePixelRatio * 100) / 100};
  const text = JSON.stringify(now);
  if (text !== last) { last = text; standin.report(key, now); }
}
look();
setInterval(look, 100);
</script></body></html>"""

# What each press does to the level (browsers' steps), from 100 %.
STEPS = [
    ("ctrl+plus", 1.1),
    ("ctrl+equal", 1.2),
    ("ctrl+minus", 1.1),
    ("ctrl+0", 1.0),
    ("ctrl+KP_Add", 1.1),
    ("ctrl+KP_Add", 1.2),
    ("ctrl+KP_Subtract", 1.1),
    ("ctrl+KP_0", 1.0),
    ("wheel up", 1.1),
    ("wheel up", 1.2),
    ("wheel down", 1.1),
]


def wheel(desk, wid, button):
    """A real Ctrl+wheel turn over the page (buttons 4 up and 5 down, as X numbers them)."""
    harness.desktop.focus(desk.display, wid)
    harness.desktop.x_tool(desk.display, "xdotool", "mousemove", "--window", str(wid), "300",
                           "300", "keydown", "ctrl", "click", str(button), "keyup", "ctrl")


class ZoomTest(unittest.TestCase):
    def test_zoom_keys_wheel_and_restart(self):
        with harness.Desktop(pages={PAGE: ZOOM_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            first = desk.report("zoom")
            seen = 1

            def level(report):
                # The page is as wide as the window's pixels divided by the level.
                return first["width"] / report["width"]

            def level_is(ratio):
                nonlocal seen
                def arrived():
                    reports = desk.reports("zoom")
                    return len(reports) > seen and abs(level(reports[-1]) - ratio) < 0.01
                harness.wait_until(arrived, 15, what="zoom %.0f %%" % (ratio * 100))
                seen = len(desk.reports("zoom"))

            for key, ratio in STEPS:
                with self.subTest(key=key, ratio=ratio):
                    if key.startswith("wheel"):
                        wheel(desk, wid, 4 if key == "wheel up" else 5)
                    else:
                        desk.key(wid, key)
                    level_is(ratio)
            with self.subTest("devicePixelRatio is the screen's"):
                self.assertEqual({r["ratio"] for r in desk.reports("zoom")}, {1})

            with self.subTest("never past 30 % or 300 %"):
                desk.key(wid, *["ctrl+minus"] * 12)
                level_is(0.3)
                desk.key(wid, *["ctrl+plus"] * 16)
                level_is(3)
                desk.key(wid, "ctrl+0", "ctrl+plus")
                level_is(1.1)
            self.assertEqual(app.close(), 0)

            state = desk.data_dir / "zoom.json"
            with self.subTest("kept in the data folder, for the user alone"):
                self.assertEqual(stat.S_IMODE(os.stat(state).st_mode), 0o600)
                self.assertEqual(json.loads(state.read_text())["version"], 1)

            second = desk.launch(PAGE + "?key=again", name="second")
            second.window()
            with self.subTest("the level is back after a restart"):
                desk.report("again")
                # The level applies before the page loads: every report has it.
                self.assertEqual({round(level(r), 2) for r in desk.reports("again")}, {1.1})
            self.assertEqual(second.close(), 0)


if __name__ == "__main__":
    harness.main()
