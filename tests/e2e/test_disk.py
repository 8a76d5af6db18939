"""The disk that holds the data folder: while it runs low, fills up or turns read-only, the
window says so in plain words with what to do, and says so no more once there is room again;
a data folder that cannot be written at start-up is told in a dialog, not only on standard
error. The data folder lies on a small file system of the test's own (a tmpfs, a read-only
bind mount), which needs root, as CI has."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import harness

PAGE = "/korvalun/e2e/disk.html"
PAGE_TEXT = """<!doctype html><html><head><script src="/standin.js"></script></head>
<body style="background:#ffffff">Notes<script>standin.report("shown", true);</script></body></html>"""

LOW = "KorvaLUN: The disk is nearly full: soon KorvaLUN will not be able to save what you enter."
FULL = "KorvaLUN: KorvaLUN cannot save what you enter: the disk is full."
READ_ONLY = ("KorvaLUN: KorvaLUN cannot save what you enter: the disk where it keeps your data "
             "can only be read.")
AGAIN = "KorvaLUN: the data folder's disk takes writes again"
DIALOG = "KorvaLUN cannot start"
BAR_COLOUR = "#8a1c1c"
MiB = 1 << 20


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=30).returncode == 0


def can_mount():
    """Whether this machine lets the test mount a file system of its own."""
    with tempfile.TemporaryDirectory() as folder:
        if not run("mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", folder):
            return False
        run("umount", folder)
        return True


MOUNTS = os.geteuid() == 0 and can_mount()


def fill_to(folder, left):
    """Grows folder/filler until about left bytes are free on folder's file system."""
    filler = folder / "filler"
    stats = os.statvfs(folder)
    free = stats.f_bavail * stats.f_frsize
    size = filler.stat().st_size if filler.exists() else 0
    with open(filler, "ab") as f:
        os.posix_fallocate(f.fileno(), 0, size + max(0, free - left))


def read_only_over(folder):
    """Lays a read-only view of folder over it. Remounting the file system read-only is
    refused while the engine holds its databases open for writing; a read-only bind mount on
    top is what every new look and every new write meets."""
    if not (run("mount", "--bind", str(folder), str(folder))
            and run("mount", "-o", "remount,bind,ro", str(folder))):
        raise harness.Failure("could not make %s read-only" % folder)


def unmount_all(folder):
    for _ in range(3):
        if not run("umount", "-l", str(folder)):
            break


def lines(app, text):
    return [line for line in app.stderr().splitlines() if line.startswith(text)]


@unittest.skipUnless(MOUNTS, "mounting a small file system needs root")
class DiskTest(unittest.TestCase):
    def test_disk_runs_low_fills_and_turns_read_only(self):
        with harness.Desktop(pages={PAGE: PAGE_TEXT}) as desk:
            data = desk.data_dir
            data.mkdir(parents=True)
            self.assertTrue(run("mount", "-t", "tmpfs", "-o", "size=320m,mode=0700", "tmpfs",
                                str(data)))
            try:
                app = desk.launch(PAGE)
                wid = app.window()
                desk.report("shown")
                with self.subTest("with room there is nothing to say"):
                    self.assertEqual(lines(app, "KorvaLUN: The disk")
                                     + lines(app, "KorvaLUN: KorvaLUN cannot"), [])

                steps = [
                    ("nearly full: told before it happens", lambda: fill_to(data, 100 * MiB),
                     LOW, 1),
                    ("full: what is entered is not saved", lambda: fill_to(data, 2 * MiB),
                     FULL, 1),
                    ("room again: the bar goes", lambda: (data / "filler").unlink(), AGAIN, 1),
                    ("read-only", lambda: read_only_over(data), READ_ONLY, 1),
                    ("writable again", lambda: run("umount", "-l", str(data)), AGAIN, 2),
                ]
                for name, change, line, count in steps:
                    with self.subTest(name):
                        change()
                        harness.wait_until(lambda: len(lines(app, line)) >= count, 20,
                                           what=line)
                        if line != AGAIN:
                            harness.wait_until(lambda: desk.pixels(
                                desk.screenshot(wid, desk.root / "disk.png"), 2, harness.HEADER_BAR + 2, 1, 1)
                                == [[BAR_COLOUR]], 10,
                                what="the bar at the top of the window, under its header bar")
                self.assertEqual(app.close(), 0)
            finally:
                unmount_all(data)

    def test_data_folder_read_only_at_start(self):
        with harness.Desktop() as desk:
            data = desk.data_dir
            data.mkdir(parents=True)
            self.assertTrue(run("mount", "--bind", str(data), str(data)))
            try:
                self.assertTrue(run("mount", "-o", "remount,bind,ro", str(data)))
                program = desk.launch()
                dialog = desk.wait_window(DIALOG, timeout=30)
                with self.subTest("a dialog, and no window that could lose what is entered"):
                    self.assertEqual(desk.windows(), [])
                    self.assertIsNone(program.wait(1), "the dialog waits for the user")
                desk.key(dialog, "Return")
                self.assertEqual(program.wait(30), 101)
                err = program.stderr()
                self.assertIn(str(data), err)
                self.assertIn("Read-only file system", err)

                with self.subTest("without a display: standard error only, at once"):
                    quiet = desk.run(env=desk.env(display=False), timeout=30)
                    self.assertEqual(quiet.status, 101)
                    self.assertIn("Read-only file system", quiet.stderr())
            finally:
                unmount_all(data)


if __name__ == "__main__":
    harness.main()
