"""Unlocking the cover. After wrong passwords the next try waits, and the cover counts the
wait down while Unlock cannot be pressed (it looks it, and a click does nothing); what is typed
meanwhile stays in the field and unlocks once the wait is over; the cover keeps its place
whatever it says. What the system's sign-in check says (a module that talks, as a fingerprint
reader does while it waits) shows on the cover during the check. A right password on an
account that has expired does not unlock, and says why. A PAM service that is missing or
names a module that is not there says the sign-in check is not set up, and no try waits.

Each PAM service is a file of the test's own in /etc/pam.d, made as root and removed again."""

import subprocess
import time
import unittest

import harness
# The module, not its names: its test class must not run a second time from here.
import test_lock

SAYS = "KorvaLUN: the lock says: "
CHECK_SAYS = "KorvaLUN: the sign-in check says: "
CHECKING = SAYS + "Checking…"
TRY_AGAIN = SAYS + "That is not the password. Try again."
WAITING = SAYS + "That is not the password. You can try again in "
REFUSED = "KorvaLUN: the password was not accepted"
ACCOUNT_REFUSED = (SAYS + "The password is right, but your account may not sign in now: it is "
                   "locked or has expired.")
NOT_SET_UP = (SAYS + "This computer's sign-in check for KorvaLUN is not set up, so no password "
              "can unlock the window.")
# What pam_echo says, before a module that takes its time, as a fingerprint reader does.
FINGER = "Touch the fingerprint reader, or type your password"
TALKING_SERVICE = ("auth optional pam_echo.so %s\n"
                   "auth optional pam_exec.so quiet /bin/sleep 3\n" % FINGER
                   ) + test_lock.PACKAGE_SERVICE
BROKEN_SERVICE = "auth required pam_korvalun_e2e_nowhere.so\n" + test_lock.PACKAGE_SERVICE


def lines(app, prefix):
    return [line for line in app.stderr().splitlines() if line.startswith(prefix)]


def dark(colour):
    return sum(int(colour[i:i + 2], 16) for i in (1, 3, 5)) < 300


def blue(colour):
    red, green, blue_ = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return blue_ > 180 and red < 100 and green < 170


class Cover:
    """What a screenshot shows of the lock: the top of the cover's lock icon (which moves when
    anything below it grows the centred cover) and the rows of the blue Unlock button in the
    header bar above the page (none while it cannot be pressed), in a column through it."""

    def __init__(self, desk, wid, name):
        size = desk.geometry(wid)
        width, height = size["width"], size["height"]
        shot = desk.root / name
        desk.screenshot(wid, shot)
        # The icon's middle, below the header bar, whose subtitle stands in the same column.
        icon = [row[0] for row in desk.pixels(shot, width // 2, 0, 1, height)]
        self.top = next(y for y, colour in enumerate(icon)
                        if y >= harness.HEADER_BAR and colour and dark(colour))
        # The columns of the header bar that are blue from top to bottom of the button: the
        # widest span of them is the button (the field's focus ring is blue too, but thin).
        rows = desk.pixels(shot, 0, 0, width, harness.HEADER_BAR)
        def blue_rows(x):
            runs, run = [], []
            for y, row in enumerate(rows):
                if row[x] and blue(row[x]):
                    run.append(y)
                elif run:
                    runs, run = runs + [run], []
            longest = max(runs + [run], key=len)
            return longest if len(longest) > 10 else []
        spans, span = [], []
        for x in range(width):
            if blue_rows(x):
                span.append(x)
            elif span:
                spans, span = spans + [span], []
        widest = max(spans + [span], key=len)
        # A column inside the button clear of its label.
        self.button_x = widest[4] if len(widest) > 20 else None
        self.button_rows = blue_rows(self.button_x) if self.button_x is not None else []


class UnlockTest(test_lock.LockChecks, unittest.TestCase):
    def lock(self, desk, app):
        desk.activate("lock")
        self.wait_locked(desk, app, "at the user's word", 1)
        # The cover has settled (the field has the keyboard) before it is looked at.
        time.sleep(0.5)

    def test_wrong_passwords_count_down_and_keep_what_is_typed(self):
        with harness.Desktop(pages={test_lock.PAGE: test_lock.HTML}) as desk:
            app, wid = self.launch(desk)
            self.lock(desk, app)
            before = Cover(desk, wid, "cover.png")
            self.assertTrue(before.button_rows, "no Unlock button to be seen")
            # The third wrong password in a row waits four seconds.
            for tries in (1, 2, 3):
                harness.wait_until(lambda: len(lines(app, WAITING)) == 0 or
                                   lines(app, SAYS)[-1] == TRY_AGAIN, 10,
                                   what="the wait over")
                desk.type(wid, "not-" + self.account.password)
                desk.key(wid, "Return")
                harness.wait_until(lambda: app.stderr().count(REFUSED) == tries, 30,
                                   what="wrong password %d" % tries)
            checks = app.stderr().count(CHECKING)
            with self.subTest("during the wait"):
                harness.wait_until(lambda: lines(app, SAYS)[-1].startswith(WAITING), 5,
                                   what="the countdown")
                during = Cover(desk, wid, "cover-waiting.png")
                self.assertEqual(during.top, before.top, "the cover moved when it spoke")
                self.assertEqual(during.button_rows, [], "Unlock looked ready during the wait")
                desk.type(wid, self.account.password)
                desk.key(wid, "Return")
                middle = before.button_rows[len(before.button_rows) // 2]
                desk.click(wid, before.button_x, middle)
                time.sleep(0.5)
                self.assertEqual(app.stderr().count(CHECKING), checks,
                                 "a password was checked during the wait")
            harness.wait_until(lambda: lines(app, SAYS)[-1] == TRY_AGAIN, 10,
                               what="the wait over")
            with self.subTest("the countdown"):
                counted = [line[len(WAITING):] for line in lines(app, WAITING)]
                self.assertEqual(counted[-4:], ["4 seconds.", "3 seconds.", "2 seconds.",
                                                "1 second."])
            harness.wait_until(lambda: Cover(desk, wid, "cover-after.png").button_rows, 5,
                               what="Unlock back after the wait")
            # What was typed during the wait is still in the field.
            desk.key(wid, "Return")
            harness.wait_until(lambda: app.stderr().count(test_lock.UNLOCKED) == 1, 30,
                               what="the unlock with what was typed during the wait")
            self.assertNotIn(self.account.password, app.stderr())
            self.assertEqual(app.close(), 0)

    def test_what_the_sign_in_check_says(self):
        service = self.pam_service("-talks", TALKING_SERVICE)
        with harness.Desktop(pages={test_lock.PAGE: test_lock.HTML}) as desk:
            app, wid = self.launch(desk, service.name)
            self.lock(desk, app)
            before = Cover(desk, wid, "cover.png")
            desk.type(wid, self.account.password)
            desk.key(wid, "Return")
            harness.wait_until(lambda: CHECK_SAYS + FINGER in app.stderr(), 10,
                               what="the module's message")
            # Said while the check still waits on the slow module, not after it.
            self.assertEqual(app.stderr().count(test_lock.UNLOCKED), 0)
            self.assertEqual(Cover(desk, wid, "cover-message.png").top, before.top,
                             "the cover moved when the module spoke")
            harness.wait_until(lambda: app.stderr().count(test_lock.UNLOCKED) == 1, 30,
                               what="the unlock")
            self.assertEqual(app.close(), 0)

    def test_an_expired_account_does_not_unlock(self):
        subprocess.run(["chage", "-E", "0", self.account.name], check=True)
        self.addCleanup(subprocess.run, ["chage", "-E", "-1", self.account.name], check=True)
        with harness.Desktop(pages={test_lock.PAGE: test_lock.HTML}) as desk:
            app, wid = self.launch(desk)
            self.lock(desk, app)
            desk.type(wid, self.account.password)
            desk.key(wid, "Return")
            harness.wait_until(lambda: ACCOUNT_REFUSED in app.stderr(), 30,
                               what="the account refused")
            self.assertFalse(self.shown(desk), "an expired account unlocked the window")
            self.assertEqual(app.stderr().count(test_lock.UNLOCKED), 0)
            # pam_unix's own word on it, and no wait: the password was right.
            self.assertIn(CHECK_SAYS + "Your account has expired", app.stderr())
            self.assertNotIn(REFUSED, app.stderr())
            subprocess.run(["chage", "-E", "-1", self.account.name], check=True)
            self.unlock(desk, app, wid, self.account.password, 1)
            self.assertEqual(app.close(), 0)

    def test_a_missing_or_broken_service_is_not_set_up(self):
        broken = self.pam_service("-broken", BROKEN_SERVICE)
        for name, service in (("missing", self.service.name + "-nowhere"),
                              ("broken", broken.name)):
            with self.subTest(name), \
                    harness.Desktop(pages={test_lock.PAGE: test_lock.HTML}) as desk:
                app, wid = self.launch(desk, service)
                self.lock(desk, app)
                for tries in (1, 2):
                    desk.type(wid, self.account.password)
                    desk.key(wid, "Return")
                    harness.wait_until(lambda: app.stderr().count(NOT_SET_UP) == tries, 30,
                                       what="the check not set up (%d)" % tries)
                # Not a wrong password: nothing counted, and the next try did not wait.
                self.assertNotIn(REFUSED, app.stderr())
                self.assertEqual(lines(app, WAITING), [])
                self.assertFalse(self.shown(desk), "the window unlocked")
                # A locked window cannot be closed from its desk either; the program is ended.
                self.assertIsNone(app.close(timeout=3), "the close button ended it")


if __name__ == "__main__":
    unittest.main()
