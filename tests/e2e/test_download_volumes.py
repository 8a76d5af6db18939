"""Downloads to a download folder on a disk of its own, as people save to a USB stick, a memory
card or a network share: a 64 MiB exFAT stick through FUSE (no hard links, no
RENAME_NOREPLACE) and a 64 MiB tmpfs. In the real window, a click saves the file under its
name, and under the first free name when a file of the user's has it (which stays as it was);
a download needs only its own room and a small reserve there, not the margin of the data's
disk; an endless one stops at that reserve and keeps nothing; what an interrupted download
left on the stick is swept at start; and no hidden folder of ours is left on the disk.

Making the file systems needs root, a loop device and FUSE (exfatprogs and exfat-fuse for
exFAT); where they cannot be had, the test says why and skips. Whatever it mounted and
attached is unmounted and detached again, also when a check fails."""

import contextlib
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time
import unittest

import harness

PAGE = "/korvalun/e2e/download-volumes.html"
SCREENSHOTS = pathlib.Path(os.environ.get(
    "KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"
MIB = 1 << 20
VOLUME_MIB = 64
USERS_NOTES = b"the user's own notes on the stick\n"
BIG = 8 * MIB  # a download the old margin of 512 MiB refused on any stick this small

LINKS = ["notes", "fresh", "big", "endless"]
LINKS_PAGE = harness.links_page("Download volumes",
                                [(key, "/korvalun/e2e/volume-" + key) for key in LINKS])


def run(*args, timeout=60):
    return subprocess.run([str(a) for a in args], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=timeout)


def unmount(point):
    """Unmounts point, waiting for a FUSE daemon that is still busy; lazily as a last resort."""
    for _ in range(20):
        if not os.path.ismount(point):
            return
        if run("umount", point).returncode == 0:
            return
        time.sleep(0.25)
    run("umount", "-l", point)


def cannot_mount(kind):
    """Why this machine cannot make a file system of kind for the test, or None."""
    if os.geteuid() != 0:
        return "mounting a file system of the test's own needs root"
    if kind == "tmpfs":
        return None
    missing = [tool for tool in ("losetup", "mkfs.exfat", "mount.exfat-fuse")
               if shutil.which(tool) is None]
    if missing:
        return "no %s (Debian's exfatprogs and exfat-fuse)" % ", ".join(missing)
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse: FUSE cannot be had here"
    found = run("losetup", "-f")
    if found.returncode != 0:
        return "no free loop device: %s" % found.stdout.strip()
    return None


@contextlib.contextmanager
def volume(kind, where):
    """A fresh 64 MiB file system of kind mounted at where; gone again afterwards."""
    where.mkdir(parents=True)
    image = where.parent / (where.name + ".img")
    device = None
    try:
        if kind == "tmpfs":
            made = run("mount", "-t", "tmpfs", "-o", "size=%dm,mode=0700" % VOLUME_MIB, "tmpfs",
                       where)
        else:
            with open(image, "wb") as f:
                f.truncate(VOLUME_MIB * MIB)
            made = run("mkfs.exfat", "-L", "STICK", image)
            if made.returncode == 0:
                attached = run("losetup", "-f", "--show", image)
                if attached.returncode != 0:
                    raise unittest.SkipTest("no loop device: " + attached.stdout.strip())
                device = attached.stdout.strip()
                made = run("mount.exfat-fuse", device, where)
        if made.returncode != 0:
            raise harness.Failure("could not mount %s: %s" % (kind, made.stdout))
        yield where
    finally:
        unmount(where)
        if device:
            run("losetup", "-d", device)
        if image.exists():
            image.unlink()


def attachment(name):
    headers = [("Content-Type", "application/octet-stream"),
               ("Content-Disposition", 'attachment; filename="%s"' % name)]
    return headers


def stopped(_signal, _frame):
    # ctest stops a test that overruns with a signal: the mounts must still go.
    sys.exit("stopped from outside")


class DownloadVolumesTest(unittest.TestCase):
    def setUp(self):
        signal.signal(signal.SIGTERM, stopped)

    def check_volume(self, kind):
        reason = cannot_mount(kind)
        if reason:
            self.skipTest(reason)
        with harness.Desktop(pages={PAGE: LINKS_PAGE}) as desk, \
                volume(kind, desk.root / ("stick-" + kind)) as stick:
            (desk.homes["XDG_CONFIG_HOME"] / "user-dirs.dirs").write_text(
                'XDG_DOWNLOAD_DIR="%s"\n' % stick)
            (stick / "notes.txt").write_bytes(USERS_NOTES)
            # What a KorvaLUN killed mid-download leaves: its folder, the lock and the part.
            remnant = stick / ".korvalun-download-Ab12Cd"
            remnant.mkdir(mode=0o700)
            (remnant / "lock").write_bytes(b"")
            (remnant / "part").write_bytes(b"half a download")
            desk.answer("/korvalun/e2e/volume-notes", headers=attachment("notes.txt"),
                        body="downloaded notes\n")
            desk.answer("/korvalun/e2e/volume-fresh", headers=attachment("fresh.txt"),
                        body="a fresh file\n")
            desk.answer("/korvalun/e2e/volume-big", headers=attachment("big.bin"),
                        body="b" * BIG)
            desk.answer("/korvalun/e2e/volume-endless", headers=attachment("endless.bin"),
                        endless=8 * MIB)

            app = desk.launch(PAGE)
            wid = app.window()
            places = desk.report("layout")

            def hidden():
                return sorted(p.name for p in stick.iterdir() if p.name.startswith("."))

            with self.subTest("the sweep at start takes what an interrupted download left"):
                harness.wait_until(lambda: not remnant.exists(), 20,
                                   what="the interrupted download's folder gone")

            # One after another, each on what the one before left: the first that fails ends
            # the test, well within its time.
            def download(key, name, body):
                desk.click_page(wid, *places[key])
                saved = stick / name
                harness.wait_until(
                    lambda: saved.is_file() and saved.stat().st_size == len(body)
                    and saved.read_bytes() == body and hidden() == [],
                    20, what="%s saved on %s, and no hidden folder left" % (name, kind))

            # A file of the user's keeps its name: the first free one.
            download("notes", "notes (1).txt", b"downloaded notes\n")
            self.assertEqual((stick / "notes.txt").read_bytes(), USERS_NOTES)
            download("fresh", "fresh.txt", b"a fresh file\n")
            # It needs its room and a small reserve there, not the data disk's margin.
            download("big", "big.bin", b"b" * BIG)
            self.assertNotIn("the disk is nearly full", app.stderr())

            # An endless one stops at the reserve and keeps nothing.
            desk.click_page(wid, *places["endless"])
            harness.wait_until(
                lambda: "a download was stopped: the disk is nearly full" in app.stderr(),
                30, what="the endless download stopped at the reserve")
            harness.wait_until(lambda: hidden() == [] and not (stick / "endless.bin").exists(),
                               20, what="nothing of it left on %s" % kind)
            SCREENSHOTS.mkdir(parents=True, exist_ok=True)
            desk.screenshot(wid, SCREENSHOTS / ("download-reserve-%s.png" % kind))
            self.assertTrue(app.running())

            self.assertEqual(sorted(p.name for p in stick.iterdir()),
                             ["big.bin", "fresh.txt", "notes (1).txt", "notes.txt"])
            self.assertEqual(app.close(), 0)

    def test_exfat_stick_through_fuse(self):
        self.check_volume("exfat")

    def test_small_tmpfs(self):
        self.check_volume("tmpfs")


if __name__ == "__main__":
    harness.main()
