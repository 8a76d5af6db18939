"""The window menu bar follows every change the page makes to its menu (items put in front,
taken out, put in at a position, closed, disabled, checked and retitled) while it is shown,
and a mark the page sets itself is not reported as the user's choice; a bar wider than the
window is cut off at its edge rather than making the window wider than the screen: real clicks on the bar's first
item, or just past it, tell which item is shown there."""

import unittest

import harness

PAGE = "/korvalun/e2e/window-menu.html"

MENU_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Window menu</title><script src="/standin.js"></script>
</head><body><script>
"use strict";
const shell = window.__KORVALUN__;
(async function () {
  await shell.app.listen("menu.activated", (e) => standin.report("activated", e.payload));
  const menu = await shell.menu.new();
  const item = (text, id) => shell.menu.new_item({ text: text, id: id });
  const a = await item("a", "a");
  await shell.menu.append({ menu: menu, item: a });
  await shell.menu.append({ menu: menu, item: await item("b", "b") });
  await shell.menu.set_as_window_menu({ menu: menu });
  const steps = [
    async () => {},
    async () => shell.menu.prepend({ menu: menu, item: await item("c", "c") }),
    async () => shell.menu.remove_at({ menu: menu, position: 0 }),
    async () => {
      const d = await item("d", "d");
      await shell.menu.insert({ menu: menu, item: d, position: 0 });
      await shell.menu.set_enabled({ item: d, enabled: false });
      window.d = d;
    },
    async () => shell.menu.set_enabled({ item: window.d, enabled: true }),
    async () => {
      window.e = await shell.menu.new_check_item({ text: "e", id: "e" });
      await shell.menu.insert({ menu: menu, item: window.e, position: 0 });
      await shell.menu.set_checked({ item: window.e, checked: true });
    },
    async () => shell.resource.close({ rid: window.e }),
    async () => shell.menu.set_text({ item: window.d, text: "d".repeat(40) }),
    async () => {
      for (let i = 0; i < 40; i++) {
        const item = await shell.menu.new_item({ text: "w".repeat(200) });
        await shell.menu.append({ menu: menu, item: item });
      }
    },
  ];
  for (let i = 0; i < steps.length; i++) {
    await standin.waitSignal("step" + i);
    await steps[i]();
    await standin.settle();
    await standin.report("done" + i, true);
  }
})();
</script></body></html>
"""

# A point on the bar's first item, and one just past a one-letter item.
FIRST = (8, 10)
SECOND = (40, 10)


class WindowMenuTest(unittest.TestCase):
    def test_the_bar_follows_the_menu(self):
        with harness.Desktop(pages={PAGE: MENU_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            heard = []

            def step(n, *clicks):
                desk.signal("step%d" % n)
                desk.report("done%d" % n)
                for point in clicks:
                    # A quick click only opens the bar for the keyboard and pointer, as GTK
                    # does with any menu bar; the second one activates the item.
                    desk.click_page(wid, *point)
                    desk.click_page(wid, *point)

            def activated():
                heard.append(desk.report("activated", index=len(heard)))
                return heard[-1]

            # Each step: the change, then clicks, then what the click on an enabled item told.
            table = [
                ("shown", (FIRST,), {"id": "a"}),
                ("put in front", (FIRST,), {"id": "c"}),
                ("taken out by position", (FIRST,), {"id": "a"}),
                # A click on a disabled item does nothing: the next event is the next click's.
                ("put in at 0, disabled", (FIRST,), None),
                ("enabled", (FIRST,), {"id": "d"}),
                # Marked by the page (no event), so the user's click takes the mark off.
                ("a check item, marked", (FIRST,), {"id": "e", "checked": False}),
                ("closed", (FIRST, SECOND), {"id": "d"}),
                ("retitled longer: the first item reaches past the second point", (SECOND,),
                 {"id": "d"}),
            ]
            for n, (what, clicks, expected) in enumerate(table):
                with self.subTest(what):
                    step(n, *clicks)
                    if expected is None:
                        continue
                    got = activated()
                    for key, value in expected.items():
                        self.assertEqual(got.get(key), value, (what, heard))
                    if len(clicks) == 2:
                        # Before the retitle the point past "d" is on "a".
                        self.assertEqual(activated().get("id"), "a", heard)
            self.assertEqual(len(desk.reports("activated")), len(heard), heard)
            with self.subTest("a bar wider than the window is cut off at its edge"):
                width = desk.geometry(wid)["width"]
                step(len(table))
                self.assertEqual(desk.geometry(wid)["width"], width)
                self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
