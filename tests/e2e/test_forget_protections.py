"""Forget this device keeps the device's protections and says what it did: the preferences a
member of staff chose (lock after 5 minutes, notifications without their text) are on disk
as they were and still hold for the fresh page, whose notification shows no text; a notice
says "This device was forgotten" when it is done. While
the window is locked it is not available: the `forget` action over the session bus
(org.gtk.Actions.Activate, as a desktop's menu sends it) opens no question, a question on the
screen at the lock goes, and after the unlock everything is still there."""

import os
import subprocess
import time
import unittest

import harness
# The module, not its names: its test classes must not run a second time from here.
import test_lock

PAGE = "/korvalun/e2e/forget-protections.html"
QUESTION = "Forget this device"
DONE = "This device was forgotten"
PERMISSION = "Permission request"
CHOICES = '{"lock_after":"5","notification_text":"always_hidden"}'

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Protections</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">
<button id="ask" style="position:absolute;left:0;top:0;width:300px;height:80px">Allow</button>
<script>
ask.onclick = async function () {
  await standin.report("allowed", await Notification.requestPermission());
  new Notification("Secret title", {body: "Secret text"});
};
(async function () {
  document.cookie = "session=staff; max-age=2592000; secure";
  await standin.report("loaded", true);
  for (let i = 0; ; i++) {
    await standin.waitSignal("ping" + i);
    await standin.report("pong", {i: i, cookie: document.cookie});
  }
})();
</script></body></html>
""" % test_lock.COLOUR


def activate_over_bus(desk, action):
    """The application's action over the session bus, as a desktop's menu sends it."""
    return subprocess.run(
        ["gdbus", "call", "--session", "--dest", harness.APP_ID, "--object-path",
         "/" + harness.APP_ID.replace(".", "/"), "--method", "org.gtk.Actions.Activate",
         action, "[]", "{}"],
        env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=desk.bus), capture_output=True,
        text=True, timeout=30)


class ForgetKeepsProtectionsTest(unittest.TestCase):
    def test_preferences_stay_and_the_end_is_said(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            desk.data_dir.mkdir(parents=True, exist_ok=True)
            choices = desk.data_dir / "preferences.json"
            choices.write_text(CHOICES)
            desk.start_notification_service()
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            desk.set_start(PAGE)
            desk.activate("forget")
            desk.keys(desk.wait_window(QUESTION), "alt+f")
            with self.subTest("it says when it is done"):
                notice = desk.wait_window(DONE, timeout=30)
                desk.keys(notice, "Return")
                harness.wait_until(lambda: desk.windows_named(DONE) == [], 10,
                                   what="the notice closed")
            desk.report("loaded", index=1)
            with self.subTest("the preferences are on disk as they were"):
                self.assertEqual(choices.read_text(), CHOICES)
            with self.subTest("and hold for the fresh page"):
                desk.click_page(wid, 150, 40)
                dialog = desk.wait_window(PERMISSION)
                time.sleep(harness.PERMISSION_ARMED)  # its buttons wait a moment
                desk.keys(dialog, "alt+a")
                self.assertEqual(desk.report("allowed"), "granted")
                note = harness.wait_until(lambda: desk.notifications(), 30,
                                          what="the notification")[0]
                self.assertEqual((note["summary"], note["body"]),
                                 ("KorvaLUN", "New notification"))
            self.assertEqual(app.close(), 0)


class ForgetWhileLockedTest(test_lock.LockChecks, unittest.TestCase):
    def test_not_available_while_locked(self):
        pages = {test_lock.PAGE: HTML}
        with harness.Desktop(pages=pages) as desk:
            app, wid = self.launch(desk)
            self.assertEqual(self.ping(desk)["cookie"], "session=staff")

            with self.subTest("a question on the screen goes at the lock"):
                desk.activate("forget")
                desk.wait_window(QUESTION)
                desk.activate("lock")
                self.wait_locked(desk, app, "at the user's word", 1)
                harness.wait_until(lambda: desk.windows_named(QUESTION) == [], 10,
                                   what="the question gone")

            with self.subTest("the action over the bus opens no question while locked"):
                activate_over_bus(desk, "forget")
                desk.gapplication_action("forget")
                time.sleep(2)
                self.assertEqual(desk.windows_named(QUESTION), [])
                self.assertNotIn("forgetting this device\n", app.stderr())

            self.unlock(desk, app, wid, self.account.password, 1)
            with self.subTest("after the unlock nothing was forgotten and nothing asks"):
                time.sleep(1)
                self.assertEqual(desk.windows_named(QUESTION), [])
                self.assertEqual(self.ping(desk)["cookie"], "session=staff")
                self.assertNotIn("KorvaLUN: forgetting this device\n", app.stderr())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
