"""Nothing reaches the page behind the cover. A screen reader that found the page before the
lock and holds on to its objects can neither read them nor press or focus them while the
window is locked; once it is unlocked the screen reader finds the page again, and the focus is
back in the field the user left. About and "Forget this device" asked for over the session bus
while locked put no window on the screen, not even for a moment. A permission question that
was open at the lock comes back at the unlock armed afresh: away from the pointer, its Allow
taking no press or key in its first moment. A file chooser that was open at the lock is
cancelled, and the page hears so; one the desktop portal shows in a process of its own is
closed there."""

import json
import time
import unittest

import harness
import desktop  # noqa: E402  (harness puts the stand-in's folder on the path)
# The modules, not their names: their test classes must not run a second time from here.
import test_lock
import test_lock_dialogs
from test_permission_dialogs import inside, pointer

PERMISSION = "Permission request"
ABOUT = "About KorvaLUN"
CHOOSER = "Select File"

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Results</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">
<h1>Your result</h1>
<button id="show" style="width:300px;height:60px">Show sample</button>
<input id="note" value="took 40 mg">
<script>
note.focus();
(async function () {
  for (let i = 0; ; i++) {
    await standin.waitSignal("where" + i);
    await standin.report("active", document.activeElement.id);
  }
})();
show.onclick = function () { standin.report("pressed", true); };
show.onfocus = function () { standin.report("focused", true); };
// A press anywhere else gets what the signal names: a permission question or a file chooser.
document.onmousedown = async function (event) {
  if (event.target === show) { return; }
  const what = await standin.waitSignal("press");
  if (what === "permission") {
    Notification.requestPermission().then(function (r) { standin.report("permission", r); });
  } else {
    const input = document.createElement("input");
    input.type = "file";
    input.oncancel = function () { standin.report("cancelled", true); };
    input.onchange = function () { standin.report("chosen", input.files.length); };
    document.body.appendChild(input);
    input.showPicker();
  }
  standin.report("asked", what);
};
standin.report("loaded", true);
</script></body></html>
""" % test_lock.COLOUR

HEADING = ["heading", "heading", "Your result"]
BUTTON = ["button", "push button", "Show sample"]


class BehindTheCoverTest(test_lock.LockChecks, unittest.TestCase):
    def ask_page(self, desk, wid, what):
        """A press on the page (not on its button) that brings up what."""
        desk.click_page(wid, 600, 400)
        desk.signal("press", what)
        harness.wait_until(lambda: what in desk.reports("asked"), 20, what="the page to ask")

    def lock(self, desk, app, count):
        desk.activate("lock")
        self.wait_locked(desk, app, "at the user's word", count)

    def test_a_screen_reader_reaches_nothing_while_locked(self):
        with harness.Desktop(pages={test_lock.PAGE: HTML}) as desk:
            desk.start_accessibility()
            app, wid = self.launch(desk)
            reader = desk.accessibility_client()
            harness.wait_until(
                lambda: reader(do="find", objects=[HEADING, BUTTON])["found"] == [
                    "button", "heading"], 30, what="the screen reader to find the page")
            self.assertEqual(reader(do="read", key="heading")["name"], {"ok": "Your result"})

            self.lock(desk, app, 1)
            with self.subTest("what it holds says nothing of the page"):
                read = reader(do="read", key="heading")
                self.assertNotIn("Your result", json.dumps(read))
            with self.subTest("what it holds cannot be pressed or focused"):
                reader(do="press", key="button")
                reader(do="focus", key="button")
                time.sleep(1)  # a press that got through would have reported by now
                self.assertEqual(desk.reports("pressed"), [])
                self.assertEqual(desk.reports("focused"), [])
            with self.subTest("nor is the page found afresh"):
                self.assertEqual(reader(do="look", objects=[HEADING, BUTTON]),
                                 {"heading": False, "button": False})

            self.unlock(desk, app, wid, self.account.password, 1)
            with self.subTest("the field the user left is theirs again"):
                desk.signal("where0")
                self.assertEqual(desk.report("active"), "note")
            with self.subTest("after the unlock the page is the screen reader's again"):
                harness.wait_until(
                    lambda: reader(do="find", objects=[HEADING, BUTTON])["found"] == [
                        "button", "heading"], 30, what="the screen reader to find the page")
                reader(do="press", key="button")
                self.assertEqual(desk.report("pressed"), True)
            self.assertEqual(app.close(), 0)

    def test_actions_from_the_bus_show_nothing_while_locked(self):
        with harness.Desktop(pages={test_lock.PAGE: HTML}) as desk:
            app, wid = self.launch(desk)
            self.lock(desk, app, 1)
            with test_lock_dialogs.MapWatch(desk) as watch:
                desk.activate("about")
                desk.activate("forget")
                time.sleep(1.5)  # longer than any dialog that came up would stay
                self.assertEqual(watch.titles(), [], "windows mapped while locked")
            self.unlock(desk, app, wid, self.account.password, 1)
            # The same call does show About once the window is unlocked.
            desk.activate("about")
            desk.keys(desk.wait_window(ABOUT, timeout=20), "Escape")
            self.assertEqual(app.close(), 0)

    def test_a_question_open_at_the_lock_is_armed_again(self):
        with harness.Desktop(pages={test_lock.PAGE: HTML}) as desk:
            app, wid = self.launch(desk)
            self.ask_page(desk, wid, "permission")
            dialog = desk.wait_window(PERMISSION)
            time.sleep(harness.PERMISSION_ARMED)  # armed before the lock
            place = desk.geometry(dialog)
            self.lock(desk, app, 1)
            # The user's pointer where the question was, on the way to the cover's button.
            desktop.x_tool(desk.display, "xdotool", "mousemove",
                           str(place["x"] + place["width"] // 2),
                           str(place["y"] + place["height"] // 2))
            desk.type(wid, self.account.password)
            desk.key(wid, "Return")
            dialog = desk.wait_window(PERMISSION, timeout=30)
            with self.subTest("the question is not under the pointer"):
                self.assertFalse(inside(pointer(desk), desk.geometry(dialog)))
            desk.keys(dialog, "alt+a")  # "Allow", at once
            with self.subTest("Allow takes no key in its first moment"):
                time.sleep(0.5)
                self.assertEqual(desk.reports("permission"), [])
            time.sleep(harness.PERMISSION_ARMED)
            desk.keys(dialog, "alt+d")  # "Deny", once armed
            self.assertEqual(desk.report("permission"), "denied")
            self.assertEqual(app.close(), 0)

    def test_a_file_chooser_open_at_the_lock_is_cancelled(self):
        with harness.Desktop(pages={test_lock.PAGE: HTML}) as desk:
            app, wid = self.launch(desk)
            self.ask_page(desk, wid, "file")
            desk.wait_window(CHOOSER)
            self.lock(desk, app, 1)
            with self.subTest("the page hears the chooser cancelled, and it is gone"):
                self.assertEqual(desk.report("cancelled", timeout=10), True)
                self.assertEqual(desk.windows_named(CHOOSER), [])
            with test_lock_dialogs.MapWatch(desk) as watch:
                self.unlock(desk, app, wid, self.account.password, 1)
                time.sleep(1)
                self.assertNotIn(CHOOSER, watch.titles(), "the chooser came back")
            self.assertEqual(desk.reports("chosen"), [])
            self.assertEqual(app.close(), 0)

    def test_a_file_chooser_of_the_portal_is_closed_at_the_lock(self):
        # Inside a sandbox the portal's own process shows the chooser, over the cover too.
        with harness.Desktop(pages={test_lock.PAGE: HTML}) as desk:
            portal = desk.start_portal_file_chooser()
            app, wid = self.launch(desk)
            self.ask_page(desk, wid, "file")
            harness.wait_until(lambda: portal() == ["OpenFile " + CHOOSER], 20,
                               what="the chooser asked of the portal")
            self.lock(desk, app, 1)
            harness.wait_until(lambda: portal()[1:] == ["Close"], 10,
                               what="the portal's chooser closed at the lock")
            self.assertEqual(desk.report("cancelled", timeout=10), True)
            # Still locked: the close is refused, and the desk ends the program.
            self.assertIsNone(app.close(timeout=3), "the close ended the locked program")


if __name__ == "__main__":
    harness.main()
