"""Closing asks the page first: the close button, Ctrl+W and Ctrl+Q give a form with unsaved
input its beforeunload question; "Stay on Page" keeps the window, "Leave Page" ends the
program with 0; a second close soon after the first ends it whatever the page says; a page
with nothing to ask closes at once. A page never closes the window by itself: its
window.close() is refused."""

import time
import unittest

import harness

PAGE = "/korvalun/e2e/closing.html"

# Typing into the field makes the input unsaved: from then on the page asks before it goes,
# and tells the driver each time it was asked.
FORM_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Closing</title>
<script src="/standin.js"></script></head>
<body style="margin:0">
<input id="note" style="position:absolute;left:0;top:0;width:300px;height:40px">
<script>
note.oninput = function () {
  window.onbeforeunload = function (event) {
    event.preventDefault();
    event.returnValue = "";
    standin.report("asked", note.value);
    return "";
  };
  if (note.value.length === 1) standin.report("typed", true);
};
(async function () {
  await standin.report("loaded", true);
  for (let i = 0; ; i++) {
    await standin.waitSignal("ping" + i);
    await standin.report("pong", i);
  }
})();
</script></body></html>
"""

# Calls window.close() at the driver's word, the first entry of the window's history (where
# the engine itself would let it), then says it is still there.
SELF_CLOSING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head>
<body><script>
(async function () {
  await standin.report("loaded", history.length);
  for (let i = 0; ; i++) {
    await standin.waitSignal("close" + i);
    window.close();
    await new Promise((done) => setTimeout(done, 1000));
    await standin.report("still", i);
  }
})();
</script></body></html>
"""
REFUSED = "KorvaLUN: the page asked to close the window; refused"

PLAIN_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head>
<body><script>standin.report("loaded", true);</script></body></html>
"""


def start_with_unsaved_input(desk):
    app = desk.launch(PAGE)
    wid = app.window()
    desk.report("loaded")
    desk.click(wid, 50, 20)
    desk.type(wid, "2 tabs")
    desk.report("typed")
    return app, wid


class ClosingTest(unittest.TestCase):
    def test_stay_then_leave(self):
        with harness.Desktop(pages={PAGE: FORM_PAGE}) as desk:
            app, wid = start_with_unsaved_input(desk)

            harness.desktop.close_window(desk.display, wid)
            desk.report("asked")
            desk.keys(wid, "Escape")  # "Stay on Page"
            desk.signal("ping0")
            self.assertEqual(desk.report("pong"), 0, "the page lives on")
            self.assertTrue(app.running())
            # Past the time in which a second close would end the program without asking.
            time.sleep(6)
            self.assertTrue(app.running())
            self.assertEqual(desk.windows(), [wid])

            desk.keys(wid, "ctrl+w")
            desk.report("asked", index=1)
            desk.keys(wid, "Return")  # "Leave Page"
            self.assertEqual(app.wait(), 0)

    def test_second_close_ends_it(self):
        with harness.Desktop(pages={PAGE: FORM_PAGE}) as desk:
            app, wid = start_with_unsaved_input(desk)
            desk.keys(wid, "ctrl+q")
            desk.report("asked")
            self.assertTrue(app.running(), "the page's question is open")
            # The question is not answered: the user insists.
            harness.desktop.close_window(desk.display, wid)
            self.assertEqual(app.wait(), 0)

    def test_the_page_cannot_close_the_window(self):
        with harness.Desktop(pages={PAGE: SELF_CLOSING_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            self.assertEqual(desk.report("loaded"), 1)
            desk.signal("close0")
            self.assertEqual(desk.report("still"), 0, "the page's close ended the window")
            self.assertTrue(app.running())
            self.assertEqual(app.stderr().count(REFUSED), 1)
            self.assertEqual(desk.windows(), [wid])
            # The user's close, with nothing to ask, still closes at once.
            desk.keys(wid, "ctrl+w")
            self.assertEqual(app.wait(), 0)

    def test_nothing_to_ask(self):
        with harness.Desktop(pages={PAGE: PLAIN_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            desk.keys(wid, "ctrl+w")
            self.assertEqual(app.wait(), 0)


if __name__ == "__main__":
    harness.main()
