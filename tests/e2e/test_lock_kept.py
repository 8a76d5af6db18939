"""The lock outlasts the program: locked, the window's close button and the page's own
window.close() leave it open and covered; killed while locked (SIGKILL, right after the cover
came), the program starts again behind the cover, and the page is never on the screen on the
way; the lock's record (lock.json, 0600) is on disk as the cover comes and says "unlocked"
only after the password was accepted; a damaged record or one that is no file at all starts
the window locked and says so on standard error; after the unlock a new start shows the page."""

import json
import os
import signal
import stat
import time
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock

COLOUR, LOCKED, SESSION = test_lock.COLOUR, test_lock.LOCKED, test_lock.SESSION
PAGE = "/korvalun/e2e/lock-kept.html"
RESUMED = LOCKED + " as it was when KorvaLUN last ended"
REFUSED = "KorvaLUN: the page asked to close the window; refused"

# Each start names its run in the address, so that its reports and signals are its own.
HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Kept</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">
<script>
const run = new URLSearchParams(location.search).get("run");
(async function () {
  await standin.report("loaded" + run, true);
  for (let i = 0; ; i++) {
    if (await standin.waitSignal("do" + run + "-" + i) === "close") {
      window.close();
      // What the page sends in the moment after its close does not get out.
      await new Promise((done) => setTimeout(done, 1000));
    }
    await standin.report("done" + run, i);
  }
})();
</script></body></html>
""" % COLOUR


class LockKeptTest(test_lock.LockChecks, unittest.TestCase):
    def start(self, desk, run):
        """The program on the page for this run, its window there; the page loaded."""
        env = desk.env()
        env.update(DBUS_SYSTEM_BUS_ADDRESS=desk.bus, XDG_SESSION_ID=SESSION,
                   KORVALUN_TEST_UNLOCK_USER=self.account.name,
                   KORVALUN_TEST_PAM_SERVICE=self.service.name)
        app = desk.launch("%s?run=%d" % (PAGE, run), env=env)
        self.steps = 0
        return app, app.window()

    def page_never_shown(self, desk, run):
        """Watches the screen from the window's first frame until a while after the page
        loaded: true when no pixel of the page was on it at any time."""
        seen = []

        def loaded():
            seen.append(self.shown(desk))
            return desk.reports("loaded%d" % run)

        harness.wait_until(loaded, 30, what="the page loaded")
        for _ in range(5):
            seen.append(self.shown(desk))
            time.sleep(0.3)
        return not any(seen)

    def step(self, desk, run, what=True):
        desk.signal("do%d-%d" % (run, self.steps), what)
        self.assertEqual(desk.report("done%d" % run, index=self.steps), self.steps)
        self.steps += 1

    def test_the_lock_outlasts_the_program(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            desk.start_session_standin("logind", SESSION)
            record = desk.data_dir / "lock.json"
            app, wid = self.start(desk, 1)
            desk.report("loaded1")
            harness.wait_until(lambda: self.shown(desk), 20, what="the page shown")
            self.assertFalse(record.exists(), "a record before any lock")

            desk.activate("lock")
            harness.wait_until(lambda: LOCKED in app.stderr(), 10, what="the lock's word")
            # The record was written before the cover showed; a kill right now must find it.
            with self.subTest("the record is on disk as the cover comes"):
                self.assertEqual(json.loads(record.read_text()), {"locked": True})
                self.assertEqual(stat.S_IMODE(record.stat().st_mode), 0o600)
            self.wait_locked(desk, app, "at the user's word", 1)

            with self.subTest("the close button and the page leave the locked window open"):
                harness.desktop.close_window(desk.display, wid)
                self.step(desk, 1, "close")
                time.sleep(1)
                self.assertTrue(app.running(), "closing ended the locked program")
                self.assertEqual(desk.windows(), [wid])
                self.assertFalse(self.shown(desk), "closing showed the page")
                self.assertIn("KorvaLUN: the window is locked: it does not close", app.stderr())
                self.assertIn(REFUSED, app.stderr())

            os.killpg(app.process.pid, signal.SIGKILL)
            app.wait()
            app, wid = self.start(desk, 2)
            with self.subTest("killed while locked, it starts behind the cover"):
                self.assertTrue(self.page_never_shown(desk, 2), "the page showed at the start")
                self.assertIn(RESUMED, app.stderr())
                self.step(desk, 2)
                self.assertEqual(json.loads(record.read_text()), {"locked": True})
            self.unlock(desk, app, wid, self.account.password, 1)
            self.assertEqual(json.loads(record.read_text()), {"locked": False})
            self.assertEqual(app.close(), 0)

            for run, (name, damage, said) in enumerate((
                    ("a record cut short", lambda: record.write_text('{"locked":fa'),
                     "KorvaLUN: the lock's record is damaged: the window starts locked"),
                    ("a folder in its place", lambda: (record.unlink(), record.mkdir()),
                     "KorvaLUN: the lock's record cannot be read")), start=3):
                with self.subTest(name):
                    damage()
                    app, wid = self.start(desk, run)
                    self.assertTrue(self.page_never_shown(desk, run), "the page showed")
                    self.assertIn(said, app.stderr())
                    self.assertIn(RESUMED, app.stderr())
                    self.unlock(desk, app, wid, self.account.password, 1)
                    self.assertEqual(json.loads(record.read_text()), {"locked": False})
                    self.assertEqual(app.close(), 0)

            with self.subTest("after the unlock, a new start shows the page"):
                app, wid = self.start(desk, 5)
                desk.report("loaded5")
                harness.wait_until(lambda: self.shown(desk), 20, what="the page shown")
                self.assertNotIn(LOCKED, app.stderr())
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
