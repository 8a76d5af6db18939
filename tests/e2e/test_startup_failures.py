"""Start-up in a broken environment: a data or cache folder that cannot be used, or a display
that the program cannot authenticate to, ends with status 101 and a report that names the
folder or file and what is wrong with it, before any window or engine starts. A folder that
cannot be used is also told in a dialog, since someone who started the program from the
desktop's menu never sees standard error."""

import unittest

import harness

APP = harness.APP_ID
DIALOG = "KorvaLUN cannot start"


def as_file(path):
    """Puts a regular file where a folder is expected."""
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("not a folder\n")
    return path


# One row per broken environment: a name, what to break (given the desktop, it returns the
# path the report must name and the environment changes), and a word the report must contain.
# Every row but the last is a folder, told in a dialog too.
CASES = [
    ("XDG_DATA_HOME is a file",
     lambda desk: (lambda p: (p, {"XDG_DATA_HOME": str(p)}))(as_file(desk.root / "data-file")),
     "not a folder"),
    ("the application's data folder is a file",
     lambda desk: (as_file(desk.homes["XDG_DATA_HOME"] / APP), {}), "not a folder"),
    ("XDG_CACHE_HOME is a file",
     lambda desk: (lambda p: (p, {"XDG_CACHE_HOME": str(p)}))(as_file(desk.root / "cache-file")),
     "not a folder"),
    ("the application's cache folder is a file",
     lambda desk: (as_file(desk.homes["XDG_CACHE_HOME"] / APP), {}), "not a folder"),
    ("a folder on the way is a file",
     lambda desk: (lambda p: (p, {"XDG_DATA_HOME": str(p / "deeper")}))(
         as_file(desk.root / "blocker")), "not a folder"),
    ("XAUTHORITY names a folder",
     lambda desk: (desk.root, {"XAUTHORITY": str(desk.root)}), "XAUTHORITY"),
]


class StartupFailuresTest(unittest.TestCase):
    def test_unusable_environment(self):
        with harness.Desktop() as desk:
            for name, breakage, word in CASES:
                with self.subTest(name):
                    path, changes = breakage(desk)
                    try:
                        env = dict(desk.env(), **changes)
                        folder = word == "not a folder"
                        program = desk.launch(env=env)
                        if folder:
                            dialog = desk.wait_window(DIALOG, timeout=30)
                            self.assertEqual(desk.windows(), [], "no window but the dialog")
                            self.assertIsNone(program.wait(1), "it waits for the user")
                            desk.key(dialog, "Return")
                        if program.wait(harness.START_TIMEOUT) is None:
                            program.stop()
                            self.fail("the program did not end")
                        err = program.stderr()
                        self.assertEqual(program.status, 101, err[-2000:])
                        self.assertIn(str(path), err, "the report names the folder or file")
                        self.assertIn(word, err)
                        self.assertNotIn("ERROR", err, "no engine failure before the report")
                        self.assertEqual(desk.windows(), [], "no window was shown")
                    finally:
                        # Undo the damage so that the next row meets only its own.
                        if path.is_file():
                            path.unlink()

            with self.subTest("a sound environment still starts"):
                app = desk.launch()
                app.window()
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
