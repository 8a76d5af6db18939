"""Notifications keep quiet: the body is escaped for a service that reads markup; a page's tag
replaces the bubble of that tag (or it is closed); while the window is hidden a notification says only
"KorvaLUN" and "New notification", and clicking it brings the window back, behind the lock
that came with the hide; the same while the window is locked; a click forged by
another connection on the bus does nothing; and a burst of 1,000 reaches the service bounded."""

import html
import time
import unittest

import harness

PAGE = "/korvalun/e2e/quiet-notifications.html"
PERMISSION = "Permission request"
MARKUP = ('<a href="https://example.invalid/">results</a> <img src="file:///etc/passwd"> '
          '<span size="99999">big</span> & "quoted"')
# The page's own colour: no pixel of it on the screen means nothing of the page is shown.
PAGE_COLOUR = "#6a2c8e"
# The most one burst can ever put on the desktop: those shown at once and those queued.
BURST_BOUND = 3 + 8

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quiet</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s">
<button id="ask" style="position:absolute;left:0;top:0;width:300px;height:80px">Allow</button>
<script>
const markup = %s;
function note(title, options, name) {
  const n = new Notification(title, options || {});
  n.onclick = function () { standin.report("clicked", name || title); };
  return n;
}
const commands = {
  markup: function () { note("Result", {body: markup}); },
  first: function () { note("Dose", {body: "first", tag: "dose"}); },
  second: function () { note("Dose", {body: "second", tag: "dose"}); },
  secret: function () { note("Secret title", {body: "Secret text"}, "secret"); },
  two: function () { note("Forged target", {body: "a"}); note("Real", {body: "b"}); },
  burst: function () { for (let i = 0; i < 1000; i++) note("Burst", {body: "n" + i}); },
};
ask.onclick = async function () {
  await standin.report("allowed", await Notification.requestPermission());
  for (let i = 0; ; i++) {
    const name = await standin.waitSignal("cmd" + i);
    commands[name]();
    await standin.report("done", name);
  }
};
standin.report("loaded", true);
</script></body></html>
""" % (PAGE_COLOUR, repr(MARKUP))


class QuietNotificationsTest(unittest.TestCase):
    def setUp(self):
        self.commands = 0

    def run_command(self, desk, name):
        desk.signal("cmd%d" % self.commands, name)
        self.assertEqual(desk.report("done", index=self.commands), name)
        self.commands += 1

    def arrived(self, desk, what, **fields):
        """The first notification recorded with these fields (waits for it)."""
        def find():
            return next((n for n in desk.notifications()
                         if all(n.get(k) == v for k, v in fields.items())), None)
        return harness.wait_until(find, 30, what=what)

    def allowed(self, desk, **service):
        """The program on the page, with notifications allowed by the user's click."""
        desk.start_notification_service(**service)
        app = desk.launch(PAGE)
        wid = app.window()
        desk.report("loaded")
        desk.click(wid, 150, 40)
        dialog = desk.wait_window(PERMISSION)
        time.sleep(harness.PERMISSION_ARMED)  # its buttons wait a moment
        desk.keys(dialog, "alt+a")
        self.assertEqual(desk.report("allowed"), "granted")
        return app, wid

    def test_while_locked(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app, wid = self.allowed(desk)
            harness.wait_until(lambda: desk.screen_share(PAGE_COLOUR) > 0, 10,
                               what="the page on the screen")
            desk.activate("lock")
            harness.wait_until(lambda: desk.screen_share(PAGE_COLOUR) == 0, 10,
                               what="the cover over the page")
            self.run_command(desk, "secret")
            note = self.arrived(desk, "the notification while locked", summary="KorvaLUN")
            self.assertEqual(note["body"], "New notification")
            self.assertNotIn("Secret", str(desk.notifications()))
            desk.click_notification(note["id"])
            harness.wait_until(lambda: desk.windows() == [wid], 20,
                               what="the window there after the click")
            time.sleep(1)  # a page shown by the click would have painted by now
            self.assertEqual(desk.screen_share(PAGE_COLOUR), 0,
                             "the click showed the page past the lock")
            self.assertIsNone(app.close(timeout=3), "the close button ended the locked program")

    def test_quiet_notifications(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app, wid = self.allowed(desk, markup=True)

            with self.subTest("the body is escaped for a service that reads markup"):
                self.run_command(desk, "markup")
                body = self.arrived(desk, "the markup notification", summary="Result")["body"]
                self.assertNotIn("<", body)
                self.assertEqual(html.unescape(body), MARKUP)

            with self.subTest("a tag replaces the bubble of that tag"):
                self.run_command(desk, "first")
                first = self.arrived(desk, "the first dose", body="first")
                self.run_command(desk, "second")
                second = self.arrived(desk, "the second dose", body="second")
                # In its place, or the first closed: one bubble of the tag stays either way.
                if second["replaces_id"] != first["id"]:
                    harness.wait_until(lambda: first["id"] in desk.closed_notifications(), 10,
                                       what="the first dose replaced or closed")

            with self.subTest("a click forged by another connection does nothing"):
                self.run_command(desk, "two")
                target = self.arrived(desk, "the forged click's target", summary="Forged target")
                real = self.arrived(desk, "the real one", summary="Real")
                desk.forge_notification_click(target["id"])
                # The bus delivers the forged signal first: by the real click's report it has
                # been handled, or dropped.
                desk.click_notification(real["id"])
                self.assertEqual(desk.report("clicked"), "Real")
                self.assertEqual(desk.reports("clicked"), ["Real"])

            # From here on the window is locked: hiding locks it.
            with self.subTest("while hidden, nothing of what it is about"):
                desk.activate("hide")
                harness.wait_until(lambda: desk.windows() == [], 10, what="the window hidden")
                before = len(desk.notifications())
                self.run_command(desk, "secret")
                harness.wait_until(lambda: len(desk.notifications()) > before, 30,
                                   what="the notification while hidden")
                hidden = desk.notifications()[before]
                self.assertEqual((hidden["summary"], hidden["body"]),
                                 ("KorvaLUN", "New notification"))
                desk.click_notification(hidden["id"])
                self.assertEqual(desk.report("clicked", index=1), "secret")
                harness.wait_until(lambda: desk.windows() == [wid], 20,
                                   what="the window back after the click")
                time.sleep(1)  # a page shown by the click would have painted by now
                self.assertEqual(desk.screen_share(PAGE_COLOUR), 0,
                                 "the click brought the hidden page back without the lock")

            with self.subTest("a burst reaches the service bounded"):
                before = len(desk.notifications())
                self.run_command(desk, "burst")
                harness.wait_until(lambda: len(desk.notifications()) > before, 30,
                                   what="the burst's first notification")
                # Long enough for a flood to arrive whole (1,000 took half a second).
                time.sleep(3)
                burst = desk.notifications()[before:]
                self.assertLessEqual(len(burst), BURST_BOUND)
            self.assertIsNone(app.close(timeout=3), "the close button ended the locked program")


if __name__ == "__main__":
    harness.main()
