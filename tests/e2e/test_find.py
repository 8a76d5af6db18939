"""Find in page: Ctrl+F opens the bar above the page, typing finds the first match, Enter and
Shift+Enter go to the next and the previous one (round the end), Escape closes the bar. The
page sees what the engine selected and how much room it has."""

import unittest

import harness

PAGE = "/korvalun/e2e/find.html"

# Three matches of "lorazepam" in three places (different case in one), each in an element of
# its own, so the selection tells which match is the current one.
FIND_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Find</title>
<script src="/standin.js"></script></head>
<body>
<p id="m1">Result 1: lorazepam, 1 mg.</p>
<p>Nothing to see in this line.</p>
<p id="m2">Result 2: LORAZEPAM traces.</p>
<p style="margin-top:1500px" id="m3">Result 3: lorazepam again, far down the page.</p>
<script>
let last = null;
document.addEventListener("selectionchange", function () {
  const s = getSelection();
  const node = s.anchorNode && (s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentNode);
  const where = node && node.id ? node.id : null;
  // Searching as the user types selects partial words on the way: only whole ones count.
  if (s.toString().toLowerCase() !== "lorazepam") return;
  if (where && where + s.toString() !== last) {
    last = where + s.toString();
    standin.report("found", {where: where, text: s.toString()});
  }
});
window.addEventListener("resize", function () { standin.report("height", innerHeight); });
standin.report("loaded", innerHeight);
</script></body></html>
"""


class FindTest(unittest.TestCase):
    def test_find_in_page(self):
        with harness.Desktop(pages={PAGE: FIND_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            full = desk.report("loaded")

            def found(index):
                return desk.report("found", index=index)["where"]

            def height_is(test):
                return harness.wait_until(lambda: [h for h in desk.reports("height") if test(h)],
                                          30, what="the page's height to change")

            desk.keys(wid, "ctrl+f")
            with self.subTest("the bar takes room above the page"):
                height_is(lambda h: h < full)
            desk.type(wid, "lorazepam")
            with self.subTest("typing finds the first match"):
                self.assertEqual(desk.report("found")["text"].lower(), "lorazepam")
                self.assertEqual(found(0), "m1")
            steps = [("Return", "m2"), ("Return", "m3"), ("Return", "m1"),
                     ("shift+Return", "m3"), ("shift+Return", "m2")]
            for index, (key, where) in enumerate(steps, start=1):
                with self.subTest(key=key, expect=where):
                    desk.keys(wid, key)
                    self.assertEqual(found(index), where)

            desk.keys(wid, "Escape")
            with self.subTest("Escape closes the bar"):
                count = len(desk.reports("height"))
                harness.wait_until(lambda: desk.reports("height")[count - 1:] and
                                   desk.reports("height")[-1] == full, 30,
                                   what="the page's full height back")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
