"""The lock: "Lock" (the application's `lock` action and Ctrl+Shift+L) puts the cover in place
of the page (a screenshot of the whole screen has no pixel of the page), while the page keeps
running (its timers, at the pace the engine gives a hidden page) and the bridge refuses it
what needs the user; the user's own login password, checked through PAM, unlocks it and a
wrong one is refused; a window brought back after a quick hide shows the lock, not the page.

The password is that of a throwaway account made for the test (useradd, as root), which the
test build is told to check instead of the account running it, through a PAM service of the
test's own in /etc/pam.d (the package's own file, unless a test says otherwise)."""

import os
import secrets
import shutil
import subprocess
import time
import unittest

import harness

PAGE = "/korvalun/e2e/lock.html"
# A colour of the page's own, found nowhere else on the test's screen.
COLOUR = "#00ff7f"
SESSION = "c7"
PREFERENCES = "Preferences"
# What the program says on standard error as the lock comes and goes.
LOCKED = "KorvaLUN: the window is locked"
UNLOCKED = "KorvaLUN: the window is unlocked"

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Lock</title><script src="/standin.js"></script>
</head><body style="margin:0;background:%s;height:100vh">
<script>
const settled = (p) => Promise.resolve(p).then((v) => ({ resolved: v }),
                                               (e) => ({ rejected: String(e) }));
let ticks = 0;
setInterval(() => ticks++, 50);
(async function () {
  await standin.report("loaded", true);
  for (let i = 0; ; i++) {
    await standin.waitSignal("ping" + i);
    const cursor = await settled(window.__KORVALUN__.window.cursor_position());
    await standin.report("pong", { i: i, ticks: ticks, cursor: cursor });
  }
})();
</script></body></html>
""" % COLOUR


def open_preferences(desk):
    """The window's preferences action, over the session bus as a desktop's menu runs it."""
    subprocess.run(["gdbus", "call", "--session", "--dest", harness.APP_ID, "--object-path",
                    "/" + harness.APP_ID.replace(".", "/") + "/window/1", "--method",
                    "org.gtk.Actions.Activate", "preferences", "[]", "{}"],
                   env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=desk.bus),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=True)


class Account:
    """A throwaway login account with a random password, gone again at the end."""

    def __init__(self):
        self.name = "korvalun-e2e-%d" % os.getpid()
        self.password = "Lk-" + secrets.token_urlsafe(12)
        self.made = False

    def make(self):
        """True when the account exists; needs root and useradd."""
        if os.geteuid() != 0 or shutil.which("useradd") is None:
            return False
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        self.name], check=True, stdout=subprocess.DEVNULL)
        self.made = True
        subprocess.run(["chpasswd"], input="%s:%s\n" % (self.name, self.password), text=True,
                       check=True)
        return True

    def remove(self):
        if self.made:
            subprocess.run(["userdel", self.name], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)


# The PAM service the package installs, which the lock's tests check through.
PACKAGE_SERVICE = (harness.SOURCE_DIR / "packaging" / "pam" / "korvalun").read_text()


class PamService:
    """A PAM service of the test's own, /etc/pam.d/NAME, with the given text (the package's
    by default); made as root, gone again at the end. The test build checks the unlock
    password through it when the program's KORVALUN_TEST_PAM_SERVICE names it."""

    def __init__(self, tag="", text=PACKAGE_SERVICE):
        self.name = "korvalun-e2e-%d%s" % (os.getpid(), tag)
        self.path = "/etc/pam.d/" + self.name
        self.text = text

    def make(self):
        with open(self.path, "x") as service:
            service.write(self.text)
        os.chmod(self.path, 0o644)

    def remove(self):
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


class LockChecks:
    """What the lock's tests share: a throwaway account for the class, the page's pings and
    the look at the screen. Mixed into a unittest.TestCase."""

    @classmethod
    def setUpClass(cls):
        cls.account = Account()
        # Cleanups run also when what follows fails, or the class is skipped.
        cls.addClassCleanup(cls.account.remove)
        if not cls.account.make():
            raise unittest.SkipTest("no throwaway account: the test needs root and useradd")
        cls.service = cls.pam_service()

    @classmethod
    def pam_service(cls, tag="", text=PACKAGE_SERVICE):
        """A PAM service of the class's own, removed after its tests."""
        service = PamService(tag, text)
        cls.addClassCleanup(service.remove)
        service.make()
        return service

    def setUp(self):
        self.pings = 0

    def ping(self, desk):
        desk.signal("ping%d" % self.pings)
        answer = desk.report("pong", index=self.pings)
        self.pings += 1
        return answer

    def shown(self, desk):
        return desk.screen_share(COLOUR) > 0

    def wait_locked(self, desk, app, why, count):
        """Waits for the count-th lock, whose reason is why (or one of a list of them)."""
        whys = [why] if isinstance(why, str) else why
        harness.wait_until(lambda: not self.shown(desk), 10, what="the cover " + whys[0])
        harness.wait_until(lambda: app.stderr().count(LOCKED) == count, 10,
                           what="the lock's word")
        lines = [line for line in app.stderr().splitlines() if line.startswith(LOCKED)]
        self.assertIn(lines[-1], [LOCKED + " " + w for w in whys])

    def unlock(self, desk, app, wid, password, count):
        desk.type(wid, password)
        desk.key(wid, "Return")
        harness.wait_until(lambda: app.stderr().count(UNLOCKED) == count, 30,
                           what="the unlock")
        harness.wait_until(lambda: self.shown(desk), 10, what="the page back")

    def launch(self, desk, service=None, page=PAGE, env=None):
        """The program with the stand-in logind as the system's, in session SESSION, and the
        throwaway account's password unlocking it through the class's PAM service (or the
        one named), with env's variables added; the page shown."""
        calls = desk.start_session_standin("logind", SESSION)
        extra, env = env, desk.env()
        env.update(DBUS_SYSTEM_BUS_ADDRESS=desk.bus, XDG_SESSION_ID=SESSION,
                   KORVALUN_TEST_UNLOCK_USER=self.account.name,
                   KORVALUN_TEST_PAM_SERVICE=service or self.service.name, **(extra or {}))
        app = desk.launch(page, env=env)
        wid = app.window()
        desk.report("loaded")
        harness.wait_until(lambda: self.shown(desk), 20, what="the page shown")
        harness.wait_until(lambda: "GetSession ('%s',)" % SESSION in calls(), 20,
                           what="the program asking logind for its session")
        return app, wid


class LockTest(LockChecks, unittest.TestCase):
    def test_lock_and_unlock(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app, wid = self.launch(desk)
            desk.key(wid, "shift")  # the window has the keyboard
            self.assertNotIn("locked", self.ping(desk)["cursor"].get("rejected", ""))

            desk.activate("lock")
            self.wait_locked(desk, app, "at the user's word", 1)
            # A hidden page's timers run about once a second.
            with self.subTest("the page runs on, and is refused what needs the user"):
                first = self.ping(desk)
                time.sleep(2.5)
                second = self.ping(desk)
                self.assertGreater(second["ticks"], first["ticks"])
                self.assertIn("refused: the window is locked", second["cursor"]["rejected"])
            with self.subTest("a wrong password"):
                desk.type(wid, "not-" + self.account.password)
                desk.key(wid, "Return")
                harness.wait_until(lambda: "the password was not accepted" in app.stderr(), 30,
                                   what="the refusal")
                self.assertFalse(self.shown(desk), "a wrong password showed the page")
                self.assertNotIn(self.account.password, app.stderr())
            # The first wrong password waits a second before the next one is taken.
            time.sleep(2)
            self.unlock(desk, app, wid, self.account.password, 1)
            self.assertNotIn("locked", self.ping(desk)["cursor"].get("rejected", ""))

            with self.subTest("Ctrl+Shift+L, with the window's dialog open"):
                open_preferences(desk)
                desk.wait_window(PREFERENCES)
                desk.key(wid, "ctrl+shift+l")
                self.wait_locked(desk, app, "at the user's word", 2)
                self.assertEqual(desk.windows_named(PREFERENCES), [], "a dialog stayed")
                self.unlock(desk, app, wid, self.account.password, 2)
                desk.key(desk.wait_window(PREFERENCES, timeout=10), "Escape")

            with self.subTest("hidden while locked, back behind the lock"):
                desk.activate("lock")
                harness.wait_until(lambda: not self.shown(desk), 10, what="the cover")
                desk.activate("hide")
                harness.wait_until(lambda: desk.windows() == [], 10, what="the window hidden")
                subprocess.run(["gdbus", "call", "--session", "--dest", harness.APP_ID,
                                "--object-path", "/" + harness.APP_ID.replace(".", "/"),
                                "--method", "org.gtk.Application.Activate", "{}"],
                               env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=desk.bus),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
                harness.wait_until(lambda: desk.windows() != [], 20, what="the window back")
                self.ping(desk)
                self.assertFalse(self.shown(desk), "the window came back without its lock")
            self.assertIsNone(app.close(timeout=3), "the close button ended the locked program")


if __name__ == "__main__":
    unittest.main()
