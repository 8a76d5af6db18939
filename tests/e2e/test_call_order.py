"""A page's calls are handled in the order it sent them, large and small alike, although the
large ones are decoded off the interface thread: a small call never overtakes a large one sent
before it, refusals come back in their turn, and a large call whose document goes while it is
being decoded is never handled in the document that follows."""

import unittest

import harness

ORDER_PAGE = "/korvalun/e2e/order.html"
GONE_PAGE = "/korvalun/e2e/order-gone.html"
NEXT_PAGE = "/korvalun/e2e/order-next.html"

HEAD = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head><body><script>
"use strict";
const shell = window.__KORVALUN__;
const settled = (p) => Promise.resolve(p).then((v) => ({ resolved: v }),
                                               (e) => ({ rejected: e, type: typeof e }));
const pad = (bytes) => "x".repeat(bytes);
const MiB = 1 << 20;
"""

ORDER = HEAD + """
(async function () {
  const heard = [];
  await shell.event.listen("e2e:order", (e) => heard.push(e.payload.n));
  // Sent one after the other without waiting, large and small in turn.
  const calls = [
    () => shell.event.emit("e2e:order", { n: 0, pad: pad(3 * MiB) }),
    () => shell.event.emit("e2e:order", { n: 1 }),
    () => shell.event.emit("e2e:order", { n: 2, pad: pad(64 << 10) }),
    () => shell.event.emit("y".repeat(5000), { n: 3 }),             // a name past its limit
    () => shell.event.emit("e2e:order", { n: 4, pad: pad(9 * MiB) }),  // past the message limit
    () => shell.event.emit("e2e:order", { n: 5, pad: pad(MiB) }),
    () => shell.event.emit("e2e:order", { n: 6 }),
    () => shell.app.version(),
  ];
  const answered = [];
  const answers = await Promise.all(calls.map((call, i) =>
      settled(call()).then((r) => { answered.push(i); return r; })));
  await standin.sync();
  await standin.report("order", { answered: answered, heard: heard, answers: answers });
  await standin.waitSignal("gone");
  location.replace("%s");
})();
</script></body></html>
""" % GONE_PAGE

# A large call that would leave a listener behind, and the document goes at once. Were the
# call handled after the next document came, that one would find the handler id taken.
HANDLER = 424242
GONE = HEAD + """
shell.invoke("event.listen", { event: "e2e:late", handler: %d, pad: pad(6 * MiB) });
location.replace("%s");
</script></body></html>
""" % (HANDLER, NEXT_PAGE)

NEXT = HEAD + """
(async function () {
  const mine = await settled(shell.invoke("event.listen", { event: "e2e:late", handler: %d }));
  await standin.report("next", { mine: mine });
})();
</script></body></html>
""" % HANDLER


class CallOrderTest(unittest.TestCase):
    def test_calls_are_handled_in_the_order_sent(self):
        pages = {ORDER_PAGE: ORDER, GONE_PAGE: GONE, NEXT_PAGE: NEXT}
        with harness.Desktop(pages=pages) as desk:
            app = desk.launch(ORDER_PAGE)
            app.window()

            order = desk.report("order", timeout=120)
            with self.subTest("large and small calls, answered and handled in turn"):
                self.assertEqual(order["answered"], list(range(8)), order["answered"])
                self.assertEqual(order["heard"], [0, 1, 2, 5, 6])
            with self.subTest("refusals in their turn, with their own texts"):
                answers = order["answers"]
                self.assertEqual(answers[3].get("type"), "string", answers[3])
                self.assertIn("event.emit: ", answers[3]["rejected"])
                self.assertEqual(answers[4], {"rejected": "invalid bridge message: too large",
                                              "type": "string"})
                self.assertEqual(answers[7], {"resolved": "1.620.1"})

            desk.signal("gone")
            following = desk.report("next", timeout=120)
            with self.subTest("a document that went while its call was decoded"):
                self.assertEqual(following["mine"], {"resolved": HANDLER})

            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
