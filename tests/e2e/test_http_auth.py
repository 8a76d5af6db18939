"""HTTP authentication is the program's own and keeps nothing: a challenge from another
origin (an image) is refused without a dialog; the hosted origin's opens a dialog titled
"Sign in" that stays inside the window even for a 300-character realm and can be cancelled;
signing in through it with real key presses lets the frame in; the desktop's keyring (a
stand-in Secret Service on the test's bus) hears nothing, and nothing is written outside the
README's list of places."""

import os
import socket
import unittest

import harness
import desktop  # noqa: E402  (harness puts the stand-in's folder on the path)
from test_privacy import readme_places, snapshot

DIALOG = "Sign in"
PAGE = "/korvalun/e2e/http-auth.html"
INNER = "/korvalun/e2e/http-auth-inner.html"
LONG_REALM = ("Harm reduction service staff area, ask the desk for an account " * 5)[:300]

INNER_PAGE = """<!doctype html><title>Signed in</title><body>Welcome</body>"""

# A frame of src, and what it shows once loaded: its title, or its text.
FRAME = """function frame(src) {
  return new Promise(function (resolve) {
    const f = document.createElement("iframe");
    f.onload = function () {
      const d = f.contentDocument;
      resolve(d ? (d.title || d.body.textContent.trim()) : null);
    };
    f.src = src;
    document.body.appendChild(f);
  });
}
"""

# The image comes from another origin (the same server on a second port), which challenges.
PAGE_TEXT = """<!doctype html><html><head><script src="/standin.js"></script></head><body>
<script>
""" + FRAME + """(async function () {
  const image = await new Promise(function (resolve) {
    const img = new Image();
    img.onload = function () { resolve("loaded"); };
    img.onerror = function () { resolve("error"); };
    img.src = "%(other)s/__auth/korvalun/e2e/none.png";
    document.body.appendChild(img);
  });
  await standin.report("image", image);
  await standin.waitSignal("frame");
  await standin.report("long", await frame("/__auth%(inner)s?realm=" +
                                           encodeURIComponent("%(realm)s")));
  await standin.waitSignal("sign-in");
  await standin.report("signed-in", await frame("/__auth%(inner)s"));
})();
</script></body></html>"""


def sign_in(desk, dialog):
    """The stand-in's one account typed into the "Sign in" dialog with real keys, and sent."""
    desk.type(dialog, "tester")
    desk.keys(dialog, "Tab")
    desk.type(dialog, "correct horse")
    desk.keys(dialog, "Return")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class HttpAuthTest(unittest.TestCase):
    def test_sign_in_through_the_programs_own_dialog(self):
        other = "https://127.0.0.1:%d" % free_port()
        page = PAGE_TEXT % {"other": other, "inner": INNER, "realm": LONG_REALM}
        with harness.Desktop(pages={PAGE: page, INNER: INNER_PAGE}) as desk:
            desk.start_secret_service()
            second = desktop.Standin(other, harness.CERT_DIR, [desk.overlay],
                                     desk.root / "other-origin.log").start()
            try:
                homes = [desk.homes[k] for k in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")]
                before = snapshot(homes)
                app = desk.launch(PAGE)
                wid = app.window()
                with self.subTest("another origin's challenge is refused unasked"):
                    self.assertEqual(desk.report("image", timeout=30), "error")
                    self.assertEqual(desk.windows_named(DIALOG), [])
                desk.signal("frame")

                dialog = desk.wait_window(DIALOG)
                with self.subTest("a long realm keeps the dialog inside the window"):
                    box, window = desk.geometry(dialog), desk.geometry(wid)
                    self.assertLessEqual(box["width"], window["width"])
                    self.assertLessEqual(box["height"], window["height"])
                    width, height = desk.screen_size()
                    self.assertLessEqual(box["x"] + box["width"], width)
                    self.assertLessEqual(box["y"] + box["height"], height)
                desk.keys(dialog, "alt+c")  # "Cancel"
                self.assertEqual(desk.report("long"), "sign in first")

                desk.signal("sign-in")
                sign_in(desk, desk.wait_window(DIALOG))
                self.assertEqual(desk.report("signed-in"), "Signed in")
                self.assertEqual(desk.reports("auth")[:1], ["tester"])
                self.assertEqual(app.close(), 0)
            finally:
                second.stop()

            with self.subTest("the keyring heard nothing"):
                self.assertEqual(desk.secret_calls(), [])
            with self.subTest("nothing written outside the README's places"):
                places = [harness.pathlib.Path(p.replace("$" + var, str(desk.homes[var])))
                          for p in readme_places()
                          for var in [p[1:].split("/", 1)[0]]]
                written = sorted(str(p) for p, facts in snapshot(homes).items()
                                 if before.get(p) != facts and os.path.isfile(p) and
                                 not any(p == a or a in p.parents for a in places))
                self.assertEqual(written, [])


if __name__ == "__main__":
    harness.main()
