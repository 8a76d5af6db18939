"""A download cut short by the program's death, in the real window with real files: killed
(SIGKILL) while a slow attachment downloads, the program leaves its hidden download folder and
the partial file in it; the next start removes them. Folders only named like that one stay as
they are: one that another running KorvaLUN holds locked, and one that holds a file of the
user's (said on standard error without its name)."""

import fcntl
import os
import signal
import unittest

import harness

PAGE = "/korvalun/e2e/download-interrupted.html"
PREFIX = ".korvalun-download-"
KEPT = "left a hidden download folder as it is"

LINK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Download interrupted</title>
<script src="/standin.js"></script>
<style>body { margin: 0; } a { display: block; height: 40px; width: 300px; }</style></head>
<body><a id="slow" href="/korvalun/e2e/slow">slow</a>
<script>
window.addEventListener("load", function () {
  const r = document.getElementById("slow").getBoundingClientRect();
  standin.report("layout", [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]);
});
</script></body></html>"""


class DownloadInterruptedTest(unittest.TestCase):
    def test_download_interrupted(self):
        with harness.Desktop(pages={PAGE: LINK_PAGE}) as desk:
            folder = desk.homes["HOME"] / "Downloads"
            desk.answer("/korvalun/e2e/slow", headers=[
                ("Content-Type", "application/octet-stream"),
                ("Content-Disposition", 'attachment; filename="slow.bin"')], endless=64 * 1024)

            def remnants():
                return {p.name for p in folder.glob(PREFIX + "*")} if folder.exists() else set()

            def partial_written():
                return any(f.is_file() and f.stat().st_size > 0
                           for name in remnants() for f in (folder / name).iterdir())

            app = desk.launch(PAGE)
            wid = app.window()
            desk.click_page(wid, *desk.report("layout"))
            harness.wait_until(partial_written, 30, what="the download writing")
            crashed = remnants()
            # Only the program itself dies, as in a crash; its engine processes follow it.
            os.kill(app.process.pid, signal.SIGKILL)
            app.wait()
            self.assertEqual(remnants(), crashed)

            # What the next start must leave alone: a folder that a second KorvaLUN (on another
            # session bus, say) is writing in, and the user's own folder under such a name.
            live = folder / (PREFIX + "Live42")
            live.mkdir(mode=0o700)
            (live / "part").write_bytes(b"half a download of a running KorvaLUN")
            users = folder / (PREFIX + "Notes1")
            users.mkdir()
            (users / "part").write_bytes(b"")
            (users / "my-notes.txt").write_bytes(b"the user's notes\n")
            with open(live / "lock", "w") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                again = desk.launch(PAGE)
                again.window()
                try:
                    harness.wait_until(lambda: not remnants() & crashed, 30,
                                       what="the interrupted download's folder gone")
                except harness.Failure:
                    pass
                with self.subTest("the remnant of the killed download is gone"):
                    self.assertEqual(remnants(), {live.name, users.name})
                with self.subTest("another KorvaLUN's download goes on"):
                    self.assertEqual((live / "part").read_bytes(),
                                     b"half a download of a running KorvaLUN")
            with self.subTest("the user's folder is kept, and named nowhere"):
                self.assertEqual(sorted(p.name for p in users.iterdir()), ["my-notes.txt", "part"])
                self.assertEqual((users / "my-notes.txt").read_bytes(), b"the user's notes\n")
                try:
                    harness.wait_until(lambda: KEPT in again.stderr(), 10, what="the note")
                except harness.Failure:
                    pass
                err = again.stderr()
                self.assertIn(KEPT, err)
                self.assertNotIn(PREFIX, err)
                self.assertNotIn("my-notes", err)
            self.assertEqual(sorted(p.name for p in folder.iterdir()), [live.name, users.name])
            self.assertEqual(again.close(), 0)


if __name__ == "__main__":
    harness.main()
