"""A form sent while the server is down: the failure page says that the form was not sent, the
window's own tries never send it again and never load its address without it (a GET of the
form's address finds nothing there), the page the form was on comes back with what the user
typed, and sending again is the user's own act. Reloading a page that a form made asks first,
as browsers do."""

import time
import unittest

import harness

FORM = "/korvalun/e2e/form.html"
SENT = "/korvalun/e2e/save.post.html"  # answers only a POST, as a form's handler does
NOTE = "took 40 mg at 22:10"

# The textarea and the button sit at fixed places, so that the test clicks and types there as
# a user does. The page polls the stand-in by itself (standin.waitSignal would give up while
# the server is away) and reports what the textarea holds whenever the driver asks.
FORM_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Form</title>
<script src="/standin.js"></script>
<style>body{margin:0;font:16px sans-serif}
#note{position:absolute;left:20px;top:20px;width:400px;height:80px}
#send{position:absolute;left:20px;top:120px;width:200px;height:40px}</style></head>
<body><form method="post" action="%s">
<textarea id="note" name="note"></textarea><button id="send">Send</button></form>
<script>
const loadedAt = Date.now() + Math.random();
standin.report("form-shown", {loadedAt: loadedAt});
(async function () {
  for (let asked = 0; ; ) {
    try {
      const answer = await fetch("/__signal?key=ask&wait=1", {cache: "no-store"});
      if (answer.status === 200) {
        const n = await answer.json();
        if (n > asked) {
          asked = n;
          standin.report("form-state",
                         {loadedAt: loadedAt, note: document.getElementById("note").value});
        }
      }
    } catch (e) {
      await new Promise(function (done) { setTimeout(done, 500); });
    }
  }
})();
</script></body></html>""" % SENT

SENT_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Sent</title>
<script src="/standin.js"></script></head><body>Saved
<script>standin.report("sent-shown", {href: location.href});</script></body></html>"""


def lines(app, text):
    return [line for line in app.stderr().splitlines() if text in line]


class FormFailureTest(unittest.TestCase):
    def test_form_sent_while_server_down(self):
        with harness.Desktop(pages={FORM: FORM_PAGE, SENT: SENT_PAGE}) as desk:
            app = desk.launch(FORM)
            wid = app.window()
            first = desk.report("form-shown")
            desk.click_page(wid, 200, 60)
            desk.type(wid, NOTE)
            asks = 1
            desk.signal("ask", asks)
            harness.wait_until(lambda: any(r["note"] == NOTE for r in desk.reports("form-state")),
                               20, what="the typed note in the form")

            desk.stop_standin()
            desk.click_page(wid, 120, 140)
            line = harness.wait_until(lambda: lines(app, "showing the failure page"), 40,
                                      what="the failure page for the form")[0]
            with self.subTest("the failure page says the form was not sent"):
                self.assertIn("was not sent", line)
            # The window's tries are 2 s, then 4 s apart: let a few of them pass while the
            # server is away, so that one would have been made if any were.
            time.sleep(7)
            log_mark = desk.root.joinpath("standin.log").stat().st_size

            desk.start_standin()
            harness.wait_until(lambda: lines(app, "the page is back"), 60,
                               what="the page the form was on, back by itself")
            asks += 1
            desk.signal("ask", asks)
            state = desk.report("form-state", timeout=30)
            log = desk.root.joinpath("standin.log").read_text()[log_mark:]
            with self.subTest("the page the form was on is back, with what was typed"):
                self.assertEqual(state["loadedAt"], first["loadedAt"], "the same document")
                self.assertEqual(state["note"], NOTE)
            with self.subTest("nothing was sent again and the form's address was not loaded"):
                self.assertEqual(desk.reports("POST " + SENT), [])
                self.assertNotIn("GET " + SENT, log)

            with self.subTest("sending again is the user's act, and it arrives once"):
                desk.click_page(wid, 120, 140)
                desk.report("sent-shown", timeout=30)
                posts = desk.reports("POST " + SENT)
                self.assertEqual([p["fields"] for p in posts], [{"note": NOTE}])

            with self.subTest("reloading the page the form made asks before sending again"):
                desk.key(wid, "F5")
                dialog = desk.wait_window("Send the Form Again?", timeout=20)
                desk.key(dialog, "Escape")
                harness.wait_until(lambda: not desk.windows_named("Send the Form Again?"), 10,
                                   what="the question to go")
                time.sleep(2)
                self.assertEqual(len(desk.reports("POST " + SENT)), 1, "not sent again")
                desk.key(wid, "F5")
                dialog = desk.wait_window("Send the Form Again?", timeout=20)
                desk.key(dialog, "alt+s")
                harness.wait_until(lambda: len(desk.reports("POST " + SENT)) == 2, 20,
                                   what="the form sent again after the user said so")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
