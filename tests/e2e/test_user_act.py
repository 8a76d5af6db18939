"""What counts as the user's act, at its edges: a click's allowance for a redirect belongs to
the load that the click started, so the failure page's automatic retry of that address, whose
answer now redirects elsewhere, launches nothing; a key held down is one press, however many
times the keyboard repeats it, while a fresh press after it still counts; a mail link that the
user clicks reaches the mail program with only the fields a message needs."""

import time
import unittest

import harness
from test_hostile import ELSEWHERE

PAGE = "/korvalun/e2e/user-act.html"
GONE = "/korvalun/e2e/user-act-gone.html"
RETRIED = ELSEWHERE + "/retried"
HELD = ELSEWHERE + "/held"
PRESSED = ELSEWHERE + "/pressed"
# A field that a mail program would read as "attach" once it trims the line break.
MAIL = "mailto:x@example.org?subject=x&attach=/etc/passwd&%0Aattach=y&body=z"
MAIL_HANDED_ON = "mailto:x@example.org?subject=x&body=z"

# The page reports where its links are and every key it sees. Held down, "x" makes the page
# navigate elsewhere from a repeat that comes more than 2 s after the key went down, which is
# past the time a press counts for; "y" navigates elsewhere from its own first press.
USER_ACT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>User act</title><script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } a { display: block; height: 40px;
width: 300px; margin: 4px; }</style></head>
<body><a id="gone" href="%s">gone</a><a id="mail" href="%s">mail</a>
<script>
let down = null, repeats = 0, navigated = false;
window.addEventListener("keydown", function (event) {
  if (event.key === "x") {
    if (!event.repeat) { down = performance.now(); repeats = 0; return; }
    repeats++;
    if (!navigated && down !== null && performance.now() - down > 2300) {
      navigated = true;
      location.href = "%s";
    }
  } else if (event.key === "y") {
    location.href = "%s";
  }
});
window.addEventListener("keyup", function (event) {
  if (event.key === "x") standin.report("held", { repeats: repeats, navigated: navigated });
  if (event.key === "y") standin.report("pressed", true);
});
window.addEventListener("load", function () {
  const places = {};
  for (const a of document.querySelectorAll("a")) {
    const r = a.getBoundingClientRect();
    places[a.id] = [Math.round(r.left + 20), Math.round(r.top + r.height / 2)];
  }
  standin.report("layout", places);
});
</script></body></html>
""" % (GONE, MAIL.replace("&", "&amp;"), HELD, PRESSED)

# How long a launch that must not happen is given to show up anyway.
QUIET = 3.0


def failure_count(app):
    return app.stderr().count("showing the failure page")


def requests_for(desk, path):
    log = desk.root / "standin.log"
    return log.read_text().count("GET %s " % path) if log.exists() else 0


class UserActTest(unittest.TestCase):
    def test_automatic_retry_never_inherits_the_click(self):
        with harness.Desktop(pages={PAGE: USER_ACT_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            places = desk.report("layout")
            # The user's click starts a load of a hosted page while the server is away: it
            # fails and the failure page takes over, trying again by itself.
            desk.stop_standin()
            desk.click_page(wid, *places["gone"])
            harness.wait_until(lambda: failure_count(app) >= 1, 30,
                               what="the failure page for the clicked address")
            # Back, the server now sends that address elsewhere: what redirects there is the
            # failure page's own try, well within the time a click's load may redirect.
            desk.start_standin()
            desk.answer(GONE, status=302, headers=[("Location", RETRIED)])
            harness.wait_until(lambda: requests_for(desk, GONE) >= 1, 30,
                               what="an automatic try of the clicked address")
            time.sleep(QUIET)
            self.assertEqual(desk.opened(), [], "an automatic retry launched something")
            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)

    def test_held_key_and_mail_fields(self):
        with harness.Desktop(pages={PAGE: USER_ACT_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            places = desk.report("layout")

            def launched_since(before, count):
                harness.wait_until(lambda: len(desk.opened()) >= before + count, 20,
                                   what="%d more launches" % count)
                return desk.opened()[before:]

            with self.subTest("a key held down is one press"):
                harness.desktop.focus(desk.display, wid)
                harness.desktop.x_tool(desk.display, "xdotool", "keydown", "x")
                time.sleep(3.5)
                harness.desktop.x_tool(desk.display, "xdotool", "keyup", "x")
                held = desk.report("held", timeout=30)
                self.assertGreater(held["repeats"], 5, "the keyboard repeated the key")
                self.assertTrue(held["navigated"], "the page asked to go elsewhere")
                time.sleep(QUIET)
                self.assertEqual(desk.opened(), [], "a repeat counted as a press")

            with self.subTest("a fresh press after it still counts"):
                before = len(desk.opened())
                desk.key(wid, "y")
                desk.report("pressed", timeout=30)
                self.assertEqual(launched_since(before, 1), [PRESSED])

            with self.subTest("a mail link keeps only the fields of a message"):
                before = len(desk.opened())
                desk.click_page(wid, *places["mail"])
                self.assertEqual(launched_since(before, 1), [MAIL_HANDED_ON])
                time.sleep(1)
                self.assertEqual(desk.opened()[before:], [MAIL_HANDED_ON], "one launch")

            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
