"""The lock after a time without the user's input, and by the screensaver where logind is not
there; the preferences file that holds the user's choices (lock after, notification text),
kept 0600, set aside and replaced by the defaults when damaged, and written by the
Preferences dialog."""

import json
import stat
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock

COLOUR, HTML, LOCKED, PAGE = test_lock.COLOUR, test_lock.HTML, test_lock.LOCKED, test_lock.PAGE

NO_BUS = "unix:path=/nonexistent/korvalun-e2e-system-bus"


class LockIdleTest(unittest.TestCase):
    def shown(self, desk):
        return desk.screen_share(COLOUR) > 0

    def launch(self, desk, shown=True, **extra):
        env = desk.env()
        # No system bus, so no logind: the screensaver's word counts.
        env.update(DBUS_SYSTEM_BUS_ADDRESS=NO_BUS, **extra)
        app = desk.launch(PAGE, env=env)
        app.window()
        desk.report("loaded")
        if shown:
            harness.wait_until(lambda: self.shown(desk), 20, what="the page shown")
        return app

    def test_idle_time(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            # The page may take longer than that to show: the lock's own word says why.
            app = self.launch(desk, shown=False, KORVALUN_TEST_LOCK_AFTER_SECONDS="3")
            harness.wait_until(lambda: LOCKED + " after a time without input" in app.stderr(),
                               20, what="the lock after the idle time")
            harness.wait_until(lambda: not self.shown(desk), 10, what="the cover")
            self.assertIsNone(app.close(timeout=3), "the close button ended the locked program")

    def test_screensaver_and_preferences(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            desk.start_session_standin("screensaver")
            desk.data_dir.mkdir(parents=True, exist_ok=True)
            kept = desk.data_dir / "preferences.json"
            kept.write_text('{"lock_after": "5", "notification_text": ')  # cut short
            app = self.launch(desk)
            with self.subTest("a damaged file is set aside"):
                self.assertFalse(kept.exists())
                self.assertTrue((desk.data_dir / "preferences.json.damaged").exists())
                self.assertIn("KorvaLUN: preferences.json in the data folder could not be used "
                              "(not preferences of KorvaLUN); it is kept as "
                              "preferences.json.damaged and the preferences are the defaults",
                              app.stderr())

            with self.subTest("the dialog writes the choices"):
                test_lock.open_preferences(desk)
                dialog = desk.wait_window(test_lock.PREFERENCES)
                desk.key(dialog, "alt+l")
                desk.key(dialog, "Down")   # Never → 5 minutes
                desk.key(dialog, "alt+a")  # always hide the text of notifications
                harness.wait_until(
                    lambda: kept.exists() and json.loads(kept.read_text()) == {
                        "lock_after": "5", "notification_text": "always_hidden"},
                    10, what="the choices on disk")
                self.assertEqual(stat.S_IMODE(kept.stat().st_mode), 0o600)
                desk.key(dialog, "Escape")

            with self.subTest("the screensaver's ActiveChanged"):
                desk.session_signal("EmitActiveChanged", "false")
                desk.session_signal("EmitActiveChanged", "true")
                harness.wait_until(lambda: LOCKED + " with the screensaver" in app.stderr(), 10,
                                   what="the lock with the screensaver")
                harness.wait_until(lambda: not self.shown(desk), 10, what="the cover")
                self.assertEqual(app.stderr().count(LOCKED), 1)
            self.assertIsNone(app.close(timeout=3), "the close button ended the locked program")


if __name__ == "__main__":
    unittest.main()
