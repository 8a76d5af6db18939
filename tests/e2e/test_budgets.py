"""What a page can make the program hold or do for it is bounded per document, and each bound
is refused with a text that names it while the program goes on answering: icon items keep
their pixels inside the image budget; listeners, text arguments, one event's payload to all
its listeners and one answer have ceilings; a read-back is written off the interface thread,
so that a trivial call made after it is answered first."""

import json
import unittest

import harness
from test_hostile import SIDE, blank_png

PAGE = "/korvalun/e2e/budgets.html"

BUDGETS_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Budgets</title><script src="/standin.js"></script>
</head><body><script>
"use strict";
const big = %(big)s;
const side = %(side)d;
const settled = (p) => Promise.resolve(p).then((v) => ({ resolved: v }),
                                               (e) => ({ rejected: e, type: typeof e }));
const shell = window.__KORVALUN__;
const fourMiB = "x".repeat(4 << 20);
// The attack and a trivial call right behind it: which one was answered first.
function race(attack, label) {
  const order = [];
  const a = settled(attack).then((r) => { order.push(label); return r; });
  const v = settled(shell.app.version()).then((r) => { order.push("version"); return r; });
  return Promise.all([a, v]).then(([attackAnswer, versionAnswer]) => ({
    attack: attackAnswer, version: versionAnswer, order: order }));
}
function until(check, ms) {
  return new Promise((done) => {
    const end = Date.now() + ms;
    (function poll() { if (check() || Date.now() > end) done(); else setTimeout(poll, 50); })();
  });
}
(async function () {
  // An icon item keeps the image's pixels after the image itself is closed.
  const icons = { made: 0, refusal: null };
  const items = [];
  for (let i = 0; i < 12; i++) {
    const image = await settled(shell.image.from_bytes({ bytes: big }));
    if (image.rejected !== undefined) { icons.refusal = image.rejected; break; }
    const item = await settled(shell.menu.new_icon_item({ text: "i", icon: image.resolved }));
    await shell.resource.close({ rid: image.resolved });
    if (item.rejected !== undefined) { icons.refusal = item.rejected; break; }
    items.push(item.resolved);
    icons.made++;
  }
  for (const rid of items) await shell.resource.close({ rid: rid });
  icons.afterClose = await settled(shell.image.from_bytes({ bytes: big })
      .then((rid) => shell.resource.close({ rid: rid })));
  await standin.report("icons", icons);

  // Two hundred listeners and one event of 4 MiB: 800 MB of script if it were delivered.
  let small = 0;
  const heard = (e) => { if (e.payload && e.payload.n === 1) small++; };
  for (let i = 0; i < 200; i++) await shell.event.listen("e2e:big", heard);
  const wide = await race(shell.event.emit("e2e:big", fourMiB), "emit");
  const smallEmit = await settled(shell.event.emit("e2e:big", { n: 1 }));
  await until(() => small >= 200, 10000);
  await standin.report("wide", { wide: wide, smallEmit: smallEmit, heard: small });

  // Listeners up to the budget, then one event of 4 MiB to all of them. Without a budget
  // the event is not sent: it would take 4 GB.
  let listening = 200;
  let refusal = null;
  while (listening < 1001) {
    const r = await settled(shell.event.listen("e2e:big", heard));
    if (r.rejected !== undefined) { refusal = r; break; }
    listening++;
  }
  const thousand = refusal === null ? null : await race(shell.event.emit("e2e:big", fourMiB), "emit");
  await standin.report("thousand", { listening: listening, refusal: refusal, thousand: thousand });

  // Reading back a whole 64 MiB image, and a strip of it that fits in one answer.
  const image = await shell.image.from_bytes({ bytes: big });
  const whole = await race(shell.image.rgba({ image: image }), "rgba");
  whole.attack = whole.attack.rejected !== undefined ? whole.attack
      : { resolvedLength: whole.attack.resolved.length };
  const strip = await race(shell.image.rgba({ image: image, x: 0, y: 0, width: side, height: 64 }),
                           "rgba");
  const pixels = strip.attack.resolved;
  strip.attack = pixels === undefined ? strip.attack : {
    length: pixels.length, zeros: pixels.every((v) => v === 0) };
  await standin.report("readback", { whole: whole, strip: strip });

  // Texts: 4 MiB menu texts and ids are refused, items of the longest allowed text make a
  // window menu, and the program still answers.
  const texts = {
    item: await settled(shell.menu.new_item({ text: fourMiB })),
    id: await settled(shell.menu.new_item({ text: "a", id: fourMiB })),
    fits: await settled(shell.menu.new_item({ text: "y".repeat(4096) })),
    event: await settled(shell.event.listen(fourMiB, heard)),
  };
  texts.setText = await settled(shell.menu.set_text({ item: texts.fits.resolved, text: fourMiB }));
  const menu = await shell.menu.new();
  const submenu = await shell.menu.new_submenu({ text: "Long" });
  await shell.menu.append({ menu: menu, item: submenu });
  for (let i = 0; i < 50; i++) {
    const item = await shell.menu.new_item({ text: "z".repeat(4096) });
    await shell.menu.append({ menu: submenu, item: item });
  }
  texts.windowMenu = await settled(shell.menu.set_as_window_menu({ menu: menu }));
  await standin.settle();
  texts.version = await settled(shell.app.version());
  await standin.report("texts", texts);

  // Items of the longest text each, until the document's menus hold all the text they may;
  // a retitle past it is refused too, and closing one item makes room for another.
  const held = [];
  const short = await shell.menu.new_item({ text: "s", id: "s" });
  let menuText = null;
  while (held.length < 2000) {
    const r = await settled(shell.menu.new_item({ text: "t".repeat(4096), id: "t" }));
    if (r.rejected !== undefined) { menuText = { made: held.length, refusal: r }; break; }
    held.push(r.resolved);
    await shell.menu.append({ menu: submenu, item: r.resolved });
  }
  if (menuText !== null) {
    // What room is left is filled with small items, so that a retitle to a long text is past it.
    for (let i = 0; i < 100; i++) {
      const r = await settled(shell.menu.new_item({ text: "t".repeat(62), id: "t" }));
      if (r.rejected !== undefined) break;
      held.push(r.resolved);
    }
    menuText.retitle = await settled(shell.menu.set_text({ item: short, text: "u".repeat(4096) }));
    menuText.version = await settled(shell.app.version());
    await shell.resource.close({ rid: held.shift() });
    menuText.afterClose = await settled(shell.menu.new_item({ text: "t".repeat(4096), id: "t" }));
  }
  await standin.report("menuText", menuText);
})();
</script></body></html>
"""


class BudgetsTest(unittest.TestCase):
    def test_budgets_refused_by_name_while_the_program_answers(self):
        page = BUDGETS_PAGE % {"big": json.dumps(list(blank_png(SIDE))), "side": SIDE}
        with harness.Desktop(pages={PAGE: page}) as desk:
            app = desk.launch(PAGE)
            app.window()
            version = {"resolved": "1.620.1"}

            icons = desk.report("icons", timeout=120)
            with self.subTest("icon items count the pixels they keep"):
                fits = 256 // (SIDE * SIDE * 4 >> 20)
                self.assertEqual(icons["made"], fits, icons)
                self.assertIn("image.from_bytes: the page's images may take 256 MiB",
                              icons["refusal"] or "")
                self.assertEqual(icons["afterClose"], {"resolved": None})

            wide = desk.report("wide", timeout=120)
            with self.subTest("one event of 4 MiB to 200 listeners"):
                self.assertEqual(wide["wide"]["attack"].get("type"), "string", wide["wide"])
                self.assertIn("event.emit: ", wide["wide"]["attack"]["rejected"])
                self.assertIn("at most 64 MiB", wide["wide"]["attack"]["rejected"])
                self.assertEqual(wide["wide"]["version"], version)
                self.assertEqual(wide["smallEmit"], {"resolved": None})
                self.assertEqual(wide["heard"], 200)

            thousand = desk.report("thousand", timeout=120)
            with self.subTest("listeners per document"):
                self.assertEqual(thousand["listening"], 1000, thousand)
                self.assertIn("event.listen: the page has 1000 listeners",
                              (thousand["refusal"] or {}).get("rejected", ""))
            with self.subTest("one event of 4 MiB to 1000 listeners"):
                self.assertIsNotNone(thousand["thousand"])
                self.assertIn("at most 64 MiB", thousand["thousand"]["attack"]["rejected"])
                self.assertEqual(thousand["thousand"]["version"], version)

            readback = desk.report("readback", timeout=120)
            with self.subTest("a whole 64 MiB image read back"):
                whole = readback["whole"]
                self.assertIn("image.rgba: the answer would be larger than 16 MiB",
                              whole["attack"].get("rejected", ""), whole)
                self.assertEqual(whole["version"], version)
                self.assertEqual(whole["order"], ["version", "rgba"])
            with self.subTest("a strip that fits one answer"):
                strip = readback["strip"]
                self.assertEqual(strip["attack"], {"length": SIDE * 64 * 4, "zeros": True})
                self.assertEqual(strip["order"], ["version", "rgba"])

            texts = desk.report("texts", timeout=120)
            with self.subTest("text arguments"):
                for key, name in (("item", "text"), ("id", "id"), ("setText", "text")):
                    self.assertIn('argument "%s" is longer than 4096 bytes' % name,
                                  texts[key].get("rejected", ""), key)
                self.assertIn("event.listen: ", texts["event"].get("rejected", ""))
                self.assertIn("resolved", texts["fits"])
                self.assertEqual(texts["windowMenu"], {"resolved": None})
                self.assertEqual(texts["version"], version)

            menu_text = desk.report("menuText", timeout=120)
            with self.subTest("the text all of a document's menus hold"):
                self.assertIsNotNone(menu_text, "no item was refused")
                # 1 MiB in all, less the 52 items of 4 KiB made above.
                self.assertLess(menu_text["made"], 256 - 50, menu_text)
                self.assertGreater(menu_text["made"], 150, menu_text)
                for key in ("refusal", "retitle"):
                    self.assertIn("the page's menus may hold 1 MiB of text in all",
                                  menu_text[key].get("rejected", ""), key)
                self.assertTrue(menu_text["refusal"]["rejected"].startswith("menu.new_item: "))
                self.assertEqual(menu_text["version"], version)
                self.assertIn("resolved", menu_text["afterClose"])

            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
