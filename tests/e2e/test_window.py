"""The real X window: title pinned whatever the page calls itself, size, position, size hints,
icon, and closing it like a window manager's close button. One program start covers all."""

import time
import unittest

import harness

PAGE = "/korvalun/e2e/window.html"

# The page changes its title step by step; after each step it makes a round trip through the
# bridge (standin.sync), so the program has handled the title change before the report comes.
WINDOW_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>The page's own title</title>
<script src="/standin.js"></script></head>
<body><p>Window test page</p>
<script>
(async function () {
  await standin.sync();
  await standin.report("step", "loaded");
  await standin.waitSignal("text");
  document.title = "A title the page set later";
  await standin.sync();
  await standin.report("step", "text");
  await standin.waitSignal("empty");
  document.title = "";
  await standin.sync();
  await standin.report("step", "empty");
  await standin.waitSignal("removed");
  document.querySelector("title").remove();
  await standin.sync();
  await standin.report("step", "removed");
})();
</script></body></html>
"""


class WindowTest(unittest.TestCase):
    def test_window(self):
        with harness.Desktop(pages={PAGE: WINDOW_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()

            for index, step in enumerate(("loaded", "text", "empty", "removed")):
                if index:
                    desk.signal(step)
                self.assertEqual(desk.report("step", index=index), step)
                with self.subTest(title_after=step):
                    # Read a few times: a title that flips to the page's text and back would
                    # otherwise slip through one read.
                    seen = []
                    for _ in range(5):
                        seen.append(desk.title(wid))
                        time.sleep(0.1)
                    for titles in seen:
                        self.assertEqual(titles, {"_NET_WM_NAME": "KorvaLUN", "WM_NAME": "KorvaLUN"})

            self.assertEqual(desk.windows(), [wid], "exactly one KorvaLUN window")
            geometry = desk.geometry(wid)
            screen_w, screen_h = desk.screen_size()
            with self.subTest("inner size"):
                self.assertEqual((geometry["width"], geometry["height"]), (1280, 860))
            with self.subTest("centred"):
                self.assertLessEqual(abs(geometry["x"] - (screen_w - geometry["width"]) // 2), 1)
                self.assertLessEqual(abs(geometry["y"] - (screen_h - geometry["height"]) // 2), 1)
            with self.subTest("resizable down to 480x480 and no further"):
                hints = desk.size_hints(wid)
                self.assertEqual(hints["minimum"], (480, 480))
                self.assertIsNone(hints["maximum"], "a maximum size makes the window non-resizable")
            with self.subTest("icon"):
                # The default icon first, then every size the packaging icons have.
                sizes = desk.icon_sizes(wid)
                self.assertEqual(sizes[0], (32, 32))
                self.assertEqual(sorted(sizes), [(n, n) for n in (16, 32, 48, 64, 128, 256)])

            self.assertEqual(app.close(), 0, "closing the window ends the program with status 0")
            self.assertEqual(desk.windows(), [])


if __name__ == "__main__":
    harness.main()
