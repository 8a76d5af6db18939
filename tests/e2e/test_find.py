"""Find in page: Ctrl+F opens the bar above the page, typing finds the first match, Enter and
Shift+Enter, and the bar's arrow buttons, go to the next and the previous one (round the end),
Escape closes the bar. The page sees what the engine selected and how much room it has; the
bar says which match is the current one ("2 of 3"), as a screen reader reads it and hears it
announced."""

import unittest

import harness

PAGE = "/korvalun/e2e/find.html"
# What the current match and the other matches are painted with while the bar is open (the
# current one's #ff9632 as the engine lays it over the white page).
CURRENT = "#ff9533"
MARKED = "#ffff00"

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
            desk.start_accessibility()
            app = desk.launch(PAGE)
            wid = app.window()
            full = desk.report("loaded")

            def found(index):
                return desk.report("found", index=index)["where"]

            def height_is(test):
                return harness.wait_until(lambda: [h for h in desk.reports("height") if test(h)],
                                          30, what="the page's height to change")

            def bar(role, name=None):
                """The find bar's widget of that role (and name), as a screen reader sees it."""
                found = [n for n in desk.accessible_tree()
                         if n["role"] == role and (name is None or n["name"] == name)]
                return found[0] if found else None

            def says(text):
                harness.wait_until(lambda: (bar("status bar") or {}).get("name") == text, 10,
                                   what="the bar to say %r" % text)
                harness.wait_until(lambda: desk.announcements()[-1:] == [text], 10,
                                   what="%r announced" % text)

            desk.keys(wid, "ctrl+f")
            with self.subTest("the bar takes room above the page"):
                height_is(lambda h: h < full)
            desk.type(wid, "lorazepam")
            with self.subTest("typing finds the first match"):
                self.assertEqual(desk.report("found")["text"].lower(), "lorazepam")
                self.assertEqual(found(0), "m1")
                says("1 of 3")
            with self.subTest("every match is marked, the current one in a colour of its own"):
                def colours():
                    shot = desk.screenshot(wid, desk.root / "find.png")
                    width = desk.geometry(wid)["width"]
                    rows = desk.pixels(shot, 0, 0, width, 400)
                    return {c: sum(row.count(c) for row in rows) for c in (CURRENT, MARKED)}
                # Both on the screen: the first match current, the second marked.
                harness.wait_until(lambda: all(colours().values()), 10, what=str(colours()))

            def button(name):
                box = bar("push button", name)
                return lambda w: desk.click(w, box["x"] + box["width"] // 2,
                                            box["y"] + box["height"] // 2)

            steps = [("Return", "m2", "2 of 3"), ("Return", "m3", "3 of 3"),
                     ("Return", "m1", "1 of 3"), ("shift+Return", "m3", "3 of 3"),
                     ("shift+Return", "m2", "2 of 3"),
                     (button("Next match"), "m3", "3 of 3"),
                     (button("Next match"), "m1", "1 of 3"),
                     (button("Previous match"), "m3", "3 of 3")]
            for index, (key, where, text) in enumerate(steps, start=1):
                with self.subTest(key=key if isinstance(key, str) else "a button", expect=text):
                    if isinstance(key, str):
                        desk.keys(wid, key)
                    else:
                        key(wid)
                    self.assertEqual(found(index), where)
                    says(text)

            with self.subTest("a text that is not there"):
                desk.keys(wid, "ctrl+f")
                desk.type(wid, "zolpidem")
                says("No matches")

            desk.keys(wid, "Escape")
            with self.subTest("Escape closes the bar"):
                count = len(desk.reports("height"))
                harness.wait_until(lambda: desk.reports("height")[count - 1:] and
                                   desk.reports("height")[-1] == full, 30,
                                   what="the page's full height back")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
