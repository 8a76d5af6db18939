"""The window's header bar holds the menu button, so that the page keeps its whole area: a
coloured square in the page's top right corner is on the screen whole, nothing over it, and
the page is as wide as the window and reaches its bottom. Where the desktop draws title bars
(no desktop named, under a plain window manager) the header bar stands inside the window under
the manager's title bar; on GNOME it is the title bar. The title stays "KorvaLUN", and full
screen the header bar goes: the page then has the whole screen."""

import os
import pathlib
import unittest

import harness

PAGE = "/korvalun/e2e/header-bar.html"
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"
CORNER = "#d01070"
SIZE = 40

# The square sits in the corner where the round menu button used to float over the page.
CORNER_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>A title of the page</title>
<script src="/standin.js"></script></head>
<body style="margin:0;background:#ffffff">
<div style="position:fixed;top:0;right:0;width:%dpx;height:%dpx;background:%s"></div>
<script>
function size() { return { width: window.innerWidth, height: window.innerHeight }; }
(async function () {
  await standin.settle();
  await standin.report("size", size());
  await standin.waitSignal("again");
  await standin.settle();
  await standin.report("size", size());
})();
</script></body></html>""" % (SIZE, SIZE, CORNER)


def corner_box(rows):
    """The rectangle (x, y, width, height) the square's colour covers in rows, and how many
    pixels have it."""
    points = [(x, y) for y, row in enumerate(rows) for x, colour in enumerate(row)
              if colour == CORNER]
    if not points:
        return None, 0
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1), len(points)


class HeaderBarTest(unittest.TestCase):
    def look(self, desk, wid, name, size):
        """Where the page stands in the window: the square's box on a screenshot, and the
        window's geometry."""
        SCREENSHOTS.mkdir(parents=True, exist_ok=True)
        geometry = desk.geometry(wid)
        shot = desk.screenshot(wid, SCREENSHOTS / name)
        box, count = corner_box(desk.pixels(shot, 0, 0, geometry["width"], geometry["height"]))
        return geometry, box, count

    def test_the_page_keeps_its_whole_area(self):
        cases = [
            ("under the window manager's title bar", {}),
            ("the header bar is the title bar on GNOME", {"XDG_CURRENT_DESKTOP": "GNOME"}),
        ]
        for what, env in cases:
            with self.subTest(what), \
                    harness.Desktop(pages={PAGE: CORNER_PAGE}, window_manager=True) as desk:
                app = desk.launch(PAGE, env=dict(desk.env(), **env))
                wid = app.window()
                page = desk.report("size")
                geometry, box, count = self.look(desk, wid, "header-bar-%d.png" % len(env), page)
                self.assertEqual(desk.title(wid)["_NET_WM_NAME"], "KorvaLUN")
                # Without a compositor the toolkit's own frame is a thin border round the
                # window; under the manager's title bar there is none.
                border = (geometry["width"] - page["width"]) // 2
                self.assertEqual(border, 0 if not env else 5, (geometry, page))
                # Whole and uncovered: every pixel of the square shows, at the page's right
                # edge, on its first row, with the page reaching the window's bottom.
                self.assertEqual(count, SIZE * SIZE, (box, geometry))
                top = geometry["height"] - border - page["height"]
                self.assertEqual(box, (geometry["width"] - border - SIZE, top, SIZE, SIZE),
                                 (geometry, page))
                # Something stands above the page: the bar with the button, as high as the
                # other tests take it to be where it is inside the window.
                self.assertGreaterEqual(top, 30, page)
                if not env:
                    self.assertEqual(top, harness.HEADER_BAR)
                # The first size as ever: the window's own (under a manager's title bar, the
                # header bar in it), or the page's below the toolkit's title bar.
                first = (geometry["width"], geometry["height"]) if not env else \
                    (page["width"], page["height"])
                self.assertEqual(first, (1280, 860))
                with self.subTest(what + ", full screen"):
                    desk.key(wid, "F11")
                    harness.wait_until(
                        lambda: "_NET_WM_STATE_FULLSCREEN" in desk.wm_state(wid), 15,
                        what="full screen")
                    harness.wait_until(lambda: desk.geometry(wid)["height"] == 1080, 15,
                                       what="the window to cover the screen")
                    desk.signal("again")
                    self.assertEqual(desk.report("size", index=1),
                                     {"width": 1920, "height": 1080})
                    geometry, box, count = self.look(desk, wid, "header-bar-full-%d.png"
                                                     % len(env), None)
                    self.assertEqual((box, count), ((1920 - SIZE, 0, SIZE, SIZE), SIZE * SIZE))
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
