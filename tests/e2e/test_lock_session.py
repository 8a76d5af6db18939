"""The lock follows the desktop session: logind's Lock for the program's own session and its
PrepareForSleep(true) before a suspend lock the window (no pixel of the page on the screen),
a Lock for another session and PrepareForSleep(false) do nothing, and the user's password
unlocks it each time."""

import time
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock


class LockSessionTest(test_lock.LockChecks, unittest.TestCase):
    def test_session_signals(self):
        LOCKED, SESSION = test_lock.LOCKED, test_lock.SESSION
        with harness.Desktop(pages={test_lock.PAGE: test_lock.HTML}) as desk:
            app, wid = self.launch(desk)
            with self.subTest("logind's Lock for another session, PrepareForSleep(false)"):
                desk.session_signal("EmitLock", "'c8'")
                desk.session_signal("EmitPrepareForSleep", "false")
                self.ping(desk)
                time.sleep(1)
                self.assertTrue(self.shown(desk), "a signal for no lock locked the window")
                self.assertEqual(app.stderr().count(LOCKED), 0)

            for name, method, argument, why in (
                    ("logind's Lock", "EmitLock", "'%s'" % SESSION, "with the desktop session"),
                    ("PrepareForSleep", "EmitPrepareForSleep", "true",
                     "before the computer sleeps")):
                with self.subTest(name):
                    count = app.stderr().count(LOCKED) + 1
                    desk.session_signal(method, argument)
                    self.wait_locked(desk, app, why, count)
                    self.ping(desk)
                    self.unlock(desk, app, wid, self.account.password, count)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
