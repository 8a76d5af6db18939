"""When a load of the window's page fails: the window shows a page of its own (never the
engine's bare line, never a white window) that names the host and says what to do, tries again
by itself while the failure is one of the network or the server, and brings the application
back at the address that failed. A certificate the window does not trust gets no way past it.
Nothing is ever handed to the desktop by an automatic load."""

import os
import pathlib
import time
import unittest
import urllib.parse

import harness

PAGE = "/korvalun/e2e/failures.html"
HOST = urllib.parse.urlsplit(harness.ORIGIN).netloc
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"

# Reports every time it is shown, with whether the page scripts gave it their objects.
LOADED_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Failures</title>
<script src="/standin.js"></script></head>
<body style="background:#fff8e0;font:24px sans-serif">The application page
<script>
window.addEventListener("pageshow", function () { standin.report("loaded", standin.facts()); });
</script></body></html>"""

# Seconds: the longest automatic pause is 60 s, but the stand-in is away only a few seconds,
# so the next try comes after at most a few doublings of the 2 s pause.
COME_BACK = 60
# The time-out is 30 s without an answer; the rest is margin for a loaded machine.
TIME_OUT_SHOWN = 30 + 25


def failure_lines(app):
    return [line for line in app.stderr().splitlines() if "showing the failure page" in line]


def wait_for_failure(app, count, timeout=40, what="the failure page"):
    return harness.wait_until(lambda: len(failure_lines(app)) >= count and failure_lines(app),
                              timeout, interval=0.2, what=what)


def shoot(desk, wid, name):
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    time.sleep(0.5)  # one more frame for the page of our own to be painted
    return desk.screenshot(wid, SCREENSHOTS / name)


class FailuresTest(unittest.TestCase):
    def test_server_down_then_back(self):
        with harness.Desktop(pages={PAGE: LOADED_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            first = desk.report("loaded")
            self.assertEqual(first["href"], desk.url(PAGE))

            desk.stop_standin()
            desk.key(wid, "F5")
            line = wait_for_failure(app, 1, what="the failure page after F5 with the server down")[0]
            with self.subTest("the page of our own names the host and what happened"):
                self.assertIn(HOST, line)
                self.assertIn("is not answering", line)
            shoot(desk, wid, "failure-offline.png")
            with self.subTest("it keeps trying, one try at a time, with growing pauses"):
                # Tries after 2 s and then 4 s more; the next one is 8 s after that, so a few
                # seconds later there is at most one more, never a pile of them.
                wait_for_failure(app, 3, timeout=30, what="two automatic tries")
                time.sleep(4)
                self.assertLessEqual(len(failure_lines(app)), 4)

            desk.start_standin()
            back = desk.report("loaded", timeout=COME_BACK)
            with self.subTest("the application is back by itself, where it was"):
                self.assertEqual(back["href"], desk.url(PAGE))
                self.assertEqual(back["marker"], "object")
                self.assertIn("the page is back", app.stderr())
            with self.subTest("ctrl+r reloads the page"):
                desk.key(wid, "ctrl+r")
                again = desk.report("loaded", index=1, timeout=30)
                self.assertEqual(again["href"], desk.url(PAGE))
            self.assertEqual(desk.opened(), [], "an automatic load launched something")
            self.assertEqual(app.close(), 0)

    def test_untrusted_certificate(self):
        with harness.Desktop(pages={PAGE: LOADED_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            desk.stop_standin()
            desk.start_standin(cert_dir=desk.untrusted_cert_dir())
            desk.key(wid, "F5")
            line = wait_for_failure(app, 1, what="the certificate page")[0]
            self.assertIn("is not secure", line)
            self.assertIn(HOST, line)
            shoot(desk, wid, "failure-certificate.png")
            with self.subTest("no way past it, and no automatic try"):
                time.sleep(8)  # four automatic tries' worth for a network failure
                self.assertEqual(len(failure_lines(app)), 1)
                self.assertEqual(desk.reports("loaded"), [])

            # With the trusted certificate back, "Try again" (its mnemonic) loads the page.
            desk.stop_standin()
            desk.start_standin()
            desk.key(wid, "alt+t")
            back = desk.report("loaded", timeout=30)
            self.assertEqual(back["href"], desk.url(PAGE))
            self.assertEqual(desk.opened(), [])
            self.assertEqual(app.close(), 0)

    def test_empty_server_error_and_no_answer(self):
        with harness.Desktop(pages={PAGE: LOADED_PAGE}) as desk:
            # The very first load meets an empty 502 (a proxy in front of a stopped server).
            desk.set_start(PAGE)
            desk.answer(PAGE, status=502)
            app = desk.launch(PAGE)
            wid = app.window()
            line = wait_for_failure(app, 1, what="the page for an empty 502")[0]
            self.assertIn("is having a problem", line)
            self.assertIn("502", line)
            desk.serve(PAGE)
            back = desk.report("loaded", timeout=COME_BACK)
            self.assertEqual(back["href"], desk.url(PAGE))

            # An error answer with words of the server's own in it is shown as it is.
            shown = len(failure_lines(app))
            desk.answer(PAGE, status=503, headers=[("Content-Type", "text/html")],
                        body='<script src="/standin.js"></script>Down for maintenance'
                             '<script>standin.report("maintenance", standin.facts())</script>')
            desk.key(wid, "F5")
            self.assertEqual(desk.report("maintenance", timeout=30)["href"], desk.url(PAGE))
            self.assertEqual(len(failure_lines(app)), shown)

            # A server that takes the request and never answers: stopped and shown as a
            # time-out after 30 s, then tried again like the rest.
            desk.answer(PAGE, hang=True)
            started = time.monotonic()
            desk.key(wid, "F5")
            time.sleep(3)
            shoot(desk, wid, "loading-progress.png")
            line = wait_for_failure(app, shown + 1, timeout=TIME_OUT_SHOWN,
                                    what="the time-out page")[-1]
            waited = time.monotonic() - started
            self.assertIn("is taking too long", line)
            self.assertGreater(waited, 25, "shown as a time-out before 30 s had passed")
            desk.serve(PAGE)
            again = desk.report("loaded", index=1, timeout=COME_BACK)
            self.assertEqual(again["href"], desk.url(PAGE))
            self.assertEqual(desk.opened(), [])
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
