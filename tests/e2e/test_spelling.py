"""Spelling in the page's text fields: a misspelled word typed with real keys gets the engine's
marker (a red underline), in the locale's languages (several where LANGUAGE lists several, here
English and German), and a correction chosen from the right-click menu with real input
replaces it."""

import subprocess
import time
import unittest

import harness
from desktop import x_tool

PAGE = "/korvalun/e2e/spelling.html"

# The textarea's words sit at known places: a monospace font whose advance the page measures.
SPELLING_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<script src="/standin.js"></script>
<style>
  body { margin: 0; }
  textarea { position: absolute; left: 40px; top: 40px; width: 700px; height: 80px;
             font: 28px monospace; padding: 6px; border: 1px solid #888; margin: 0;
             color: black; background: white; resize: none; }
</style></head><body>
<textarea id="field" spellcheck="true"></textarea>
<script>
(async function () {
  const field = document.getElementById("field");
  field.focus();
  const box = field.getBoundingClientRect();
  const measure = document.createElement("canvas").getContext("2d");
  measure.font = getComputedStyle(field).font;
  const advance = measure.measureText("m").width;
  await standin.report("layout", {left: box.left + 7, top: box.top + 7, width: box.width,
                                  height: box.height, advance: advance, line: 28});
  await standin.waitSignal("read");
  await standin.report("value", field.value);
})();
</script></body></html>"""

TEXT = "Haus house wrnog "
WRONG_AT = TEXT.index("wrnog")


def red_pixels(desk, wid, layout, name):
    """How many strongly red pixels the textarea's first line shows, from a screenshot."""
    path = desk.screenshot(wid, desk.root / name)
    crop = "%dx%d+%d+%d" % (int(layout["width"]) - 20, int(layout["line"]) + 14,
                            int(layout["left"]), int(layout["top"]) + harness.HEADER_BAR)
    out = subprocess.run(["convert", str(path), "-crop", crop, "+repage", "txt:-"],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    count = 0
    for line in out.splitlines()[1:]:
        colour = line.split("(", 1)[1].split(")", 1)[0].split(",")[:3]
        r, g, b = (float(c) for c in colour)
        if r > 180 and g < 90 and b < 90:
            count += 1
    return count


class SpellingTest(unittest.TestCase):
    def test_marker_and_correction(self):
        with harness.Desktop(pages={PAGE: SPELLING_PAGE}) as desk:
            env = desk.env()
            env["LANGUAGE"] = "en_US:de_DE"
            app = desk.launch(PAGE, env=env)
            wid = app.window()
            layout = desk.report("layout")
            desk.click_page(wid, layout["left"] + 300, layout["top"] + 10)
            desk.type(wid, "Haus house ")
            with self.subTest("words of both languages carry no marker"):
                self.assertEqual(red_pixels(desk, wid, layout, "clean.png"), 0)
            desk.type(wid, "wrnog ")
            with self.subTest("the misspelled word is marked"):
                harness.wait_until(lambda: red_pixels(desk, wid, layout, "marked.png") > 5, 15,
                                   interval=0.5, what="the spelling marker")

            # Right-click on the word, then the menu's first entry: the engine's best guess.
            x = layout["left"] + (WRONG_AT + 2.5) * layout["advance"]
            y = layout["top"] + layout["line"] / 2
            desk.press_button_page(wid, x, y, 3)
            time.sleep(1)  # the menu maps and takes the keyboard
            x_tool(desk.display, "xdotool", "key", "Down", "Return")
            desk.signal("read")
            self.assertEqual(desk.report("value"), "Haus house wrong ")
            with self.subTest("the correction carries no marker"):
                harness.wait_until(lambda: red_pixels(desk, wid, layout, "fixed.png") == 0, 15,
                                   interval=0.5, what="the marker to go")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
