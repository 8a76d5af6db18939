"""Small and scaled screens: the window's first size is the configured 1280x860 made smaller
to fit the screen's work area (at any scale factor, never below 480x480), centred; the page
fills it below the header bar."""

import unittest

import harness

PAGE = "/korvalun/e2e/fit.html"

FIT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head>
<body><script>standin.report("loaded", {width: innerWidth, height: innerHeight,
                                         ratio: devicePixelRatio});</script></body></html>
"""

# (screen, GDK_SCALE, window size in screen pixels, page size in CSS pixels)
CASES = [
    ((1024, 600), None, (1024, 600), (1024, 600)),
    ((1920, 1080), "2", (1920, 1080), (960, 540)),
    ((800, 400), None, (800, 480), (800, 480)),
]


class FitTest(unittest.TestCase):
    def test_fits_the_screen(self):
        for screen, scale, window, page in CASES:
            with self.subTest(screen=screen, scale=scale), \
                    harness.Desktop(pages={PAGE: FIT_PAGE}, screen=screen) as desk:
                env = desk.env()
                if scale:
                    env["GDK_SCALE"] = scale
                app = desk.launch(PAGE, env=env)
                wid = app.window()
                facts = desk.report("loaded")
                geometry = desk.geometry(wid)
                self.assertEqual(desk.screen_size(), screen)
                self.assertEqual((geometry["width"], geometry["height"]), window)
                # The page fills the window below its header bar.
                self.assertEqual((facts["width"], facts["height"] + harness.HEADER_BAR), page)
                self.assertEqual(facts["ratio"], int(scale or 1))
                # Centred; a window held at its minimum on a smaller screen keeps its top
                # edge on the screen.
                width, height = screen
                self.assertLessEqual(
                    abs(geometry["x"] - max(0, (width - geometry["width"]) // 2)), 1)
                self.assertLessEqual(
                    abs(geometry["y"] - max(0, (height - geometry["height"]) // 2)), 1)
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
