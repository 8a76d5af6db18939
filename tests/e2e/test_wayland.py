"""Under a headless Wayland compositor (weston): the window sets its app id and its title,
the page loads with its page scripts, a bridge call is answered, and quitting ends with 0. A
WAYLAND_DISPLAY that the web engine's sandbox cannot reach ends the start with 101 and a
report, never an abort; an absolute path inside the runtime folder works."""

import os
import re
import unittest

import harness

PAGE = "/korvalun/e2e/wayland.html"

WAYLAND_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>The page's title</title>
<script src="/standin.js"></script></head><body><script>
(async function () {
  await standin.sync();
  await standin.report("loaded", {facts: standin.facts(),
                                  name: await window.__KORVALUN__.app.name(),
                                  version: await window.__KORVALUN__.app.version()});
})();
</script></body></html>
"""


class WaylandTest(unittest.TestCase):
    def test_window_page_and_bridge(self):
        with harness.Desktop(pages={PAGE: WAYLAND_PAGE}, display=False, wayland=True) as desk:
            env = desk.env()
            env["WAYLAND_DEBUG"] = "client"  # the requests the program sends, on its stderr
            app = desk.launch(PAGE, env=env)
            loaded = desk.report("loaded")
            with self.subTest("page and bridge"):
                self.assertEqual(loaded["facts"]["href"], desk.url(PAGE))
                self.assertEqual(loaded["facts"]["marker"], "object")
                self.assertEqual((loaded["name"], loaded["version"]), ("KorvaLUN", "1.620.1"))
            with self.subTest("app id and title"):
                requests = app.stderr()
                self.assertEqual(set(re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)',
                                                requests)), {harness.APP_ID})
                self.assertEqual(set(re.findall(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)',
                                                requests)), {"KorvaLUN"})
            desk.activate("quit")
            self.assertEqual(app.wait(), 0)

    def test_socket_paths(self):
        with harness.Desktop(pages={PAGE: WAYLAND_PAGE}, display=False, wayland=True) as desk:
            socket = desk.homes["XDG_RUNTIME_DIR"] / desk.wayland_socket
            outside = desk.root / "elsewhere" / "wayland-0"
            outside.parent.mkdir()
            # A working socket, but one the engine's sandbox cannot see.
            outside.symlink_to(socket)

            env = desk.env()
            env["WAYLAND_DISPLAY"] = str(outside)
            program = desk.run(env=env)
            with self.subTest("outside the runtime folder"):
                self.assertEqual(program.status, 101, program.stderr())
                self.assertIn("WAYLAND_DISPLAY", program.stderr())
                self.assertIn(str(outside), program.stderr())
                self.assertEqual(desk.reports("loaded"), [])

            env["WAYLAND_DISPLAY"] = str(socket)
            app = desk.launch(PAGE, env=env)
            with self.subTest("an absolute path inside the runtime folder"):
                self.assertEqual(desk.report("loaded")["name"], "KorvaLUN")
            desk.activate("quit")
            self.assertEqual(app.wait(), 0)


if __name__ == "__main__":
    harness.main()
