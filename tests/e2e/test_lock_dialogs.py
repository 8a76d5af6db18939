"""Nothing the page asks for shows while the window is locked: a permission question and a
server's sign-in that the page brings up behind the cover map no window at all (every window
mapped on the screen is watched, so even a dialog that goes again at once is seen); once the
user's password unlocks the window, both are asked and their answers reach the page. A file or
colour chooser the page opens while locked is cancelled, and shows neither then nor after. When the
page's process ends behind the cover on a page a form made, the window's reload of it would
send the form again: nothing is sent, and the question waits for the unlock."""

import os
import re
import signal
import subprocess
import time
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock
from test_stress import web_processes

INNER = "/korvalun/e2e/lock-dialogs-inner.html"
PERMISSION = "Permission request"
SIGN_IN = "Sign in"
# What the program says on standard error when a question waits for the unlock, and when it
# refuses a chooser.
WAITS = "waits until the window is unlocked"
REFUSED = "chooser is refused while the window is locked"

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Lock</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">
<script>
// The user's press a moment before the lock lets the page ask for a few seconds after it
// (each ask uses the press up): the page asks only once the window is locked, as a
// reminder's timer might.
let presses = 0;
document.onmousedown = async function () {
  presses++;
  if (presses === 1) {
    await standin.waitSignal("ask");
    Notification.requestPermission().then(function (r) { standin.report("permission", r); });
    const frame = document.createElement("iframe");
    frame.style.cssText = "width:1px;height:1px;border:0";
    frame.onload = function () {
      const d = frame.contentDocument;
      standin.report("frame", d ? (d.title || d.body.textContent.trim()) : null);
    };
    frame.src = "/__auth%s";
    document.body.appendChild(frame);
    standin.report("asked", true);
  } else {
    const type = await standin.waitSignal("pick" + presses);
    const input = document.createElement("input");
    input.type = type;
    input.oncancel = function () { standin.report("cancelled", type); };
    document.body.appendChild(input);
    try { input.showPicker(); standin.report("picking", "asked"); }
    catch (e) { standin.report("picking", String(e)); }
  }
};
standin.report("loaded", true);
</script></body></html>
""" % (test_lock.COLOUR, INNER)

INNER_PAGE = """<!doctype html><title>Signed in</title><body>Welcome</body>"""

# A form the page sends by itself, and the page it made: the window's reload of it after its
# web process ended would send the form once more.
SENT = "/korvalun/e2e/lock-dialogs-sent.post.html"
FORM_PAGE = """<!doctype html><html><body><form method="post" action="%s">
<input name="note" value="took 40 mg"></form><script>document.forms[0].submit();</script>
</body></html>""" % SENT
SENT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Sent</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh"><script>
standin.report("loaded", true);
</script></body></html>""" % test_lock.COLOUR
RESUBMIT = "Send the Form Again?"


class MapWatch:
    """Every window mapped on the screen inside the block, as the X server reports it (xev on
    the root window's children): a dialog shown for a moment and hidden again is seen too."""

    def __init__(self, desk):
        self.desk = desk
        self.path = desk.root / ("maps-%d.log" % id(self))

    def __enter__(self):
        env = dict(os.environ, DISPLAY=self.desk.display)
        self.out = open(self.path, "w")
        self.process = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
            env=env, stdout=self.out, stderr=subprocess.DEVNULL)
        # Watching once it sees a change of the root window's own.
        harness.wait_until(lambda: self.marked(env), 10, what="the watch on the screen")
        return self

    def marked(self, env):
        subprocess.run(["xprop", "-root", "-format", "KORVALUN_E2E_MARK", "8s", "-set",
                        "KORVALUN_E2E_MARK", "watching"], env=env, check=True)
        return "PropertyNotify" in self.path.read_text(errors="replace")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.out.close()

    def titles(self):
        """The titles of the windows mapped so far, in order."""
        text = self.path.read_text(errors="replace")
        ids = re.findall(r"MapNotify event.*?window (0x[0-9a-f]+), override", text, re.S)
        found = []
        for wid in ids:
            done = subprocess.run(["xprop", "-id", wid, "WM_NAME"], capture_output=True,
                                  text=True, env=dict(os.environ, DISPLAY=self.desk.display))
            name = re.search(r'"(.*)"', done.stdout)
            found.append(name.group(1) if name else wid)
        return found


class LockDialogsTest(test_lock.LockChecks, unittest.TestCase):
    def press_then_lock(self, desk, app, wid, count, signal, value=True):
        """A press on the page, the lock at once (the press lets the page ask for a few seconds
        only), then the page's word to ask behind the cover."""
        desk.click_page(wid, 300, 300)
        desk.activate("lock")
        harness.wait_until(lambda: app.stderr().count(test_lock.LOCKED) == count, 10,
                           what="the lock")
        desk.signal(signal, value)

    def mapped_while(self, watch, settled):
        """What was mapped once the program has the page's request (settled) or a window was
        mapped, and a moment more, longer than a dialog that came up would stay."""
        harness.wait_until(lambda: settled() or watch.titles(), 30,
                           what="the page's request to reach the program")
        time.sleep(1)
        return watch.titles()

    def test_questions_wait_for_the_unlock_and_choosers_are_cancelled(self):
        with harness.Desktop(pages={test_lock.PAGE: HTML, INNER: INNER_PAGE}) as desk:
            app, wid = self.launch(desk)
            with MapWatch(desk) as watch:
                self.press_then_lock(desk, app, wid, 1, "ask")
                desk.report("asked")
                mapped = self.mapped_while(watch, lambda: app.stderr().count(WAITS) >= 2)
            with self.subTest("nothing shows while locked, and nothing is answered"):
                self.assertEqual(mapped, [], "windows mapped while the window was locked")
                self.wait_locked(desk, app, "at the user's word", 1)
                self.assertEqual(desk.reports("permission"), [])
                self.assertEqual(desk.reports("frame"), [])

            self.unlock(desk, app, wid, self.account.password, 1)
            with self.subTest("the permission question is asked after the unlock"):
                dialog = desk.wait_window(PERMISSION, timeout=20)
                harness.wait_until(lambda: desk.windows_named(SIGN_IN), 20,
                                   what="the sign-in asked too")
                time.sleep(harness.PERMISSION_ARMED)  # the buttons wait a moment, by design
                desk.keys(dialog, "alt+a")  # "Allow"
                self.assertEqual(desk.report("permission"), "granted")
            with self.subTest("the sign-in is asked after the unlock"):
                dialog = desk.wait_window(SIGN_IN, timeout=20)
                desk.type(dialog, "tester")
                desk.keys(dialog, "Tab")
                desk.type(dialog, "correct horse")
                desk.keys(dialog, "Return")
                self.assertEqual(desk.report("frame"), "Signed in")

            # Each chooser from a press of its own: opening one uses the press up.
            for count, kind in ((2, "file"), (3, "color")):
                with MapWatch(desk) as watch:
                    self.press_then_lock(desk, app, wid, count, "pick%d" % count, kind)
                    self.assertEqual(desk.report("picking", index=count - 2), "asked")
                    mapped = self.mapped_while(
                        watch, lambda: app.stderr().count(REFUSED) == count - 1)
                    self.unlock(desk, app, wid, self.account.password, count)
                with self.subTest("the page's %s chooser is cancelled while locked" % kind):
                    self.assertEqual(mapped, [], "windows mapped while the window was locked")
                    self.assertEqual(watch.titles(), [], "a chooser after the unlock")
            self.assertEqual(desk.report("cancelled"), "file", "the page heard of it")
            self.assertEqual(app.close(), 0)

    def test_sending_a_form_again_waits_for_the_unlock(self):
        with harness.Desktop(pages={test_lock.PAGE: FORM_PAGE, SENT: SENT_PAGE}) as desk:
            app, wid = self.launch(desk)
            self.assertEqual(len(desk.reports("POST " + SENT)), 1)
            with MapWatch(desk) as watch:
                desk.activate("lock")
                self.wait_locked(desk, app, "at the user's word", 1)
                # Behind the cover the page's process goes, and the window loads the page again.
                for pid in web_processes(app.process.pid):
                    os.kill(pid, signal.SIGKILL)
                mapped = self.mapped_while(
                    watch, lambda: WAITS in app.stderr() or len(desk.reports("POST " + SENT)) > 1)
            with self.subTest("nothing shows while locked, and nothing is sent"):
                self.assertEqual(mapped, [], "windows mapped while the window was locked")
                self.assertEqual(len(desk.reports("POST " + SENT)), 1)
            # The page is not back before the question is answered: no waiting for it here.
            desk.type(wid, self.account.password)
            desk.key(wid, "Return")
            desk.keys(desk.wait_window(RESUBMIT, timeout=30), "alt+s")  # "Send Again"
            harness.wait_until(lambda: len(desk.reports("POST " + SENT)) == 2, 20,
                               what="the form sent again after the user said so")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
