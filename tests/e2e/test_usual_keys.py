"""The keys users know from browsers: Escape stops a load in progress (and reaches the page
as always when nothing is loading), Ctrl+P opens the print dialog that the page's own print
opens."""

import unittest

import harness

PAGE = "/korvalun/e2e/usual-keys.html"
SLOW = "/korvalun/e2e/never-answers.png"

# An image that never comes keeps the page loading until it is stopped. Stopping ends the
# image's load (it is then "complete", without its picture); the document stays as it is.
KEYS_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Keys</title>
<script src="/standin.js"></script></head>
<body>Usual keys test page <img id="slow" src="%s">
<script>
const slow = document.getElementById("slow");
standin.report("shown", slow.complete);
const watch = setInterval(function () {
  if (slow.complete) { clearInterval(watch); standin.report("stopped", true); }
}, 100);
document.addEventListener("keydown", function (e) { standin.report("key", e.key); });
</script></body></html>""" % SLOW


class UsualKeysTest(unittest.TestCase):
    def test_escape_and_print(self):
        with harness.Desktop(pages={PAGE: KEYS_PAGE}) as desk:
            desk.answer(SLOW, hang=True)
            app = desk.launch(PAGE)
            wid = app.window()
            self.assertFalse(desk.report("shown"), "the image came")

            with self.subTest("Escape stops the load in progress, and the page does not get it"):
                desk.key(wid, "Escape")
                desk.report("stopped", timeout=15)
                self.assertEqual(desk.reports("key"), [])
            with self.subTest("Escape reaches the page when nothing is loading"):
                desk.key(wid, "Escape")
                self.assertEqual(desk.report("key", timeout=15), "Escape")

            with self.subTest("Ctrl+P opens the print dialog"):
                desk.key(wid, "ctrl+p")
                dialog = desk.wait_window("Print", timeout=30)
                desk.key(dialog, "Escape")
                harness.wait_until(lambda: not desk.windows_named("Print"), 15,
                                   what="the print dialog closed")
            self.assertEqual(desk.opened(), [])
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
