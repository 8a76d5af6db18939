"""The window as it was left: under a window manager, the size and the maximised state the
window had when it closed are back at the next start (the size it had before it was
maximised too), a kept size larger than the screen is fitted to it, and a damaged record
means the first-start size."""

import json
import os
import stat
import unittest

import harness

PAGE = "/korvalun/e2e/window-state.html"
STATE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>State</title>
<script src="/standin.js"></script></head><body>Window state test page</body></html>"""

MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
SCREEN = (1600, 1000)


def size(desk, wid):
    g = desk.geometry(wid)
    return g["width"], g["height"]


class WindowStateTest(unittest.TestCase):
    def test_size_and_maximised_after_restart(self):
        with harness.Desktop(pages={PAGE: STATE_PAGE}, screen=SCREEN,
                             window_manager=True) as desk:
            state = desk.data_dir / "window-state.json"

            def start(name):
                app = desk.launch(PAGE, name=name)
                return app, app.window()

            def wait_size(wid, wanted, what):
                return harness.wait_until(lambda: size(desk, wid) == wanted, 15, what=what)

            app, wid = start("fresh")
            with self.subTest("a fresh profile opens at the first size"):
                self.assertEqual(size(desk, wid), (1280, 860))
            desk.resize(wid, 1000, 700)
            wait_size(wid, (1000, 700), "the window resized to 1000x700")
            self.assertEqual(app.close(), 0)
            with self.subTest("kept in the data folder, for the user alone"):
                self.assertEqual(stat.S_IMODE(os.stat(state).st_mode), 0o600)
                kept = json.loads(state.read_text())
                self.assertEqual((kept["version"], kept["width"], kept["height"],
                                  kept["maximized"]), (1, 1000, 700, False))

            app, wid = start("resized")
            with self.subTest("the size is back"):
                wait_size(wid, (1000, 700), "1000x700 after a restart")
            desk.change_wm_state(wid, True, *sorted(MAXIMISED))
            harness.wait_until(lambda: MAXIMISED <= desk.wm_state(wid), 15,
                               what="the window maximised")
            self.assertEqual(app.close(), 0)

            app, wid = start("maximised")
            with self.subTest("the maximised state is back"):
                harness.wait_until(lambda: MAXIMISED <= desk.wm_state(wid), 15,
                                   what="the window maximised after a restart")
            with self.subTest("and unmaximising gives the size from before"):
                desk.change_wm_state(wid, False, *sorted(MAXIMISED))
                wait_size(wid, (1000, 700), "1000x700 after unmaximising")
            self.assertEqual(app.close(), 0)

            state.write_text(json.dumps({"version": 1, "width": 3000, "height": 2400,
                                         "maximized": False, "fullscreen": False}))
            app, wid = start("too-large")
            with self.subTest("a size larger than the screen is fitted to it"):
                width, height = size(desk, wid)
                self.assertLessEqual(width, SCREEN[0])
                self.assertLessEqual(height, SCREEN[1])
                self.assertGreaterEqual(width, SCREEN[0] - 100)
            self.assertEqual(app.close(), 0)

            state.write_text('{"version":1,"width":"wide","height":[],"maximized":"yes"}')
            app, wid = start("damaged")
            with self.subTest("a damaged record means the first size"):
                self.assertEqual(size(desk, wid), (1280, 860))
                self.assertNotIn(MAXIMISED & desk.wm_state(wid), [MAXIMISED])
                self.assertTrue(state.with_name(state.name + ".damaged").exists(),
                                "the damaged record was not kept aside")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
