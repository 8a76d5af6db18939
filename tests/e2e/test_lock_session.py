"""The lock follows the desktop session: logind's Lock for the program's own session and its
PrepareForSleep(true) before a suspend lock the window (no pixel of the page on the screen),
and so does GNOME Shell's own lock, which sends no Lock: the session's LockedHint turning
true and GNOME's ActiveChanged(true), together as GNOME sends them and each alone. A Lock or
LockedHint for another session, LockedHint false, GNOME's ActiveChanged(false) and
PrepareForSleep(false) do nothing, and the user's password unlocks it each time."""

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
            with self.subTest("signals for another session, or for no lock"):
                desk.session_signal("EmitLock", "'c8'")
                desk.session_signal("EmitLockedHint", "'c8'", "true")
                desk.session_signal("EmitLockedHint", "'%s'" % SESSION, "false")
                desk.session_signal("EmitGnomeActiveChanged", "false")
                desk.session_signal("EmitPrepareForSleep", "false")
                self.ping(desk)
                time.sleep(1)
                self.assertTrue(self.shown(desk), "a signal for no lock locked the window")
                self.assertEqual(app.stderr().count(LOCKED), 0)

            own = "'%s'" % SESSION
            for name, signal, whys in (
                    ("logind's Lock", ("EmitLock", own), ["with the desktop session"]),
                    ("PrepareForSleep", ("EmitPrepareForSleep", "true"),
                     ["before the computer sleeps"]),
                    # Whichever of the two reaches the window first locks it.
                    ("GNOME Shell's lock", ("EmitGnomeLock", own),
                     ["with the desktop session", "with the screensaver"]),
                    ("LockedHint alone", ("EmitLockedHint", own, "true"),
                     ["with the desktop session"]),
                    ("GNOME's ActiveChanged alone", ("EmitGnomeActiveChanged", "true"),
                     ["with the screensaver"])):
                with self.subTest(name):
                    count = app.stderr().count(LOCKED) + 1
                    desk.session_signal(*signal)
                    self.wait_locked(desk, app, whys, count)
                    self.ping(desk)
                    self.unlock(desk, app, wid, self.account.password, count)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
