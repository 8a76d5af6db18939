"""Quick hide: Escape pressed twice, Ctrl+Shift+H and the application's `hide` action on the
session bus each take the window off the screen at once (a screenshot of the whole screen
has no pixel of the page left), a single Escape still belongs to the page, the page keeps
running while hidden, and hiding locks the window: activating the application again brings
it back behind the cover, never the page, until the user's password unlocks it. An Escape that
closed the find bar, a dialog or the page's full screen is no first of two, and the first hide
by keys, ever, is followed by a notification that says how to bring the window back."""

import time
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock

PAGE = "/korvalun/e2e/hide.html"
# A colour of the page's own, found nowhere else on the test's screen.
COLOUR = "#ff00ff"
HIDDEN_LOCKED = test_lock.LOCKED + " as the window hides"

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Hide</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">words to find
<script>
let escapes = 0;
// A click takes the page full screen, from the click's own handler.
addEventListener("click", () => document.documentElement.requestFullscreen());
document.addEventListener("fullscreenchange",
    () => standin.report("full", document.fullscreenElement !== null));
addEventListener("keydown", (event) => { if (event.key === "Escape") escapes++; });
(async function () {
  await standin.report("loaded", true);
  for (let i = 0; ; i++) {
    await standin.waitSignal("ping" + i);
    await standin.report("pong", {i: i, escapes: escapes});
  }
})();
</script></body></html>
""" % COLOUR


class QuickHideTest(test_lock.LockChecks, unittest.TestCase):
    def shown(self, desk):
        """Whether any of the page is on the whole screen."""
        return desk.screen_share(COLOUR) > 0

    def bring_back(self, desk):
        desk.activate_application()
        harness.wait_until(lambda: desk.windows() != [], 20, what="the window back")

    def test_every_way_to_hide(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app, wid = self.launch(desk, page=PAGE)

            desk.key(wid, "Escape")
            time.sleep(1)
            self.assertEqual(desk.windows(), [wid], "one Escape hid the window")
            self.assertTrue(self.shown(desk), "one Escape hid the page")
            self.assertEqual(self.ping(desk)["escapes"], 1, "the page did not get its Escape")

            ways = [("Escape twice", lambda w: desk.key(w, "Escape", "Escape")),
                    ("Ctrl+Shift+H", lambda w: desk.key(w, "ctrl+shift+h")),
                    ("the hide action", lambda w: desk.activate("hide"))]
            for count, (name, hide) in enumerate(ways, start=1):
                with self.subTest(name):
                    wid = app.window()
                    hide(wid)
                    harness.wait_until(lambda: not self.shown(desk), 10,
                                       what="no pixel of the page after " + name)
                    self.assertEqual(desk.windows(), [], "the window is still listed")
                    self.assertEqual(app.stderr().count(HIDDEN_LOCKED), count)
                    self.ping(desk)
                    self.bring_back(desk)
                    time.sleep(1)  # a page brought back would have painted by now
                    self.assertFalse(self.shown(desk), "the window came back without the lock")
                    self.unlock(desk, app, app.window(), self.account.password, count)
            self.assertEqual(app.close(), 0)

    def test_escape_that_closed_something_and_the_hint(self):
        hint = "KorvaLUN is hidden — start it again to bring it back"
        with harness.Desktop(pages={PAGE: HTML}, window_manager=True) as desk:
            desk.start_notification_service()
            app, wid = self.launch(desk, page=PAGE)

            def hints():
                return [n for n in desk.notifications() if n["body"] == hint]

            # Each way leaves the window on the screen after two quick Escapes, the first of
            # which only closed what it closed.
            def find_bar():
                desk.key(wid, "ctrl+f")
                desk.type(wid, "words")
                time.sleep(0.5)

            def full_screen():
                desk.click_page(wid, 300, 300)
                harness.wait_until(lambda: desk.reports("full")[-1:] == [True], 15,
                                   what="the page full screen")

            def about():
                desk.activate("about")
                return desk.wait_window("About KorvaLUN", timeout=10)

            for name, open_it in [("the find bar", find_bar), ("full screen", full_screen),
                                  ("a dialog", about)]:
                with self.subTest("an Escape that closed " + name):
                    # A dialog is a window of its own: the first Escape goes to it.
                    first = open_it() or wid
                    desk.key(first, "Escape")
                    desk.key(wid, "Escape")
                    time.sleep(1)
                    self.assertEqual(desk.windows(), [wid])
                    self.assertTrue(self.shown(desk))
                    self.ping(desk)
            self.assertEqual(desk.reports("full"), [True, False])
            self.assertEqual(desk.windows_named("About KorvaLUN"), [])

            # Hidden over the session bus (a global key the user set up): no hint. By keys:
            # the hint, once. Each hide locks; the window comes back behind the cover.
            ways = [("the hide action", lambda: desk.activate("hide"), 0),
                    ("Escape twice", lambda: desk.key(wid, "Escape", "Escape"), 1),
                    ("Ctrl+Shift+H", lambda: desk.key(wid, "ctrl+shift+h"), 1)]
            for count, (name, hide, told) in enumerate(ways, start=1):
                with self.subTest("hidden by " + name):
                    hide()
                    harness.wait_until(lambda: not self.shown(desk), 10,
                                       what="the window hidden by " + name)
                    self.ping(desk)
                    if told:
                        harness.wait_until(hints, 10, what="the hint")
                    self.assertEqual([n["summary"] for n in hints()], ["KorvaLUN"] * told,
                                     desk.notifications())
                    self.bring_back(desk)
                    wid = app.window()
                    self.unlock(desk, app, wid, self.account.password, count)
            self.assertEqual(app.close(), 0)

            with self.subTest("told once: not again after a new start"):
                env = desk.env()
                env.update(DBUS_SYSTEM_BUS_ADDRESS=desk.bus, XDG_SESSION_ID=test_lock.SESSION,
                           KORVALUN_TEST_UNLOCK_USER=self.account.name,
                           KORVALUN_TEST_PAM_SERVICE=self.service.name)
                app = desk.launch(PAGE, env=env, name="again")
                wid = app.window()
                desk.report("loaded", index=1)
                harness.wait_until(lambda: self.shown(desk), 20, what="the page")
                desk.key(wid, "ctrl+shift+h")
                harness.wait_until(lambda: not self.shown(desk), 10, what="hidden")
                time.sleep(2)
                self.assertEqual(len(hints()), 1)


if __name__ == "__main__":
    unittest.main()
