"""An endless download in the real window: it stops with a clear message before the disk has
less than the set margin left, and nothing of it is kept; closing the window while a download
runs asks first, and closing then stops the download and keeps nothing of it."""

import os
import pathlib
import unittest

import harness

PAGE = "/korvalun/e2e/download-limits.html"
SCREENSHOTS = pathlib.Path(os.environ.get(
    "KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"
MIB = 1 << 20
# How much the endless download may write before it meets the margin.
ROOM_MIB = 32

LIMITS_PAGE = harness.links_page("Download limits", [("fast", "/korvalun/e2e/endless-fast"),
                                                     ("slow", "/korvalun/e2e/endless-slow")])


def attachment(name):
    return [("Content-Type", "application/octet-stream"),
            ("Content-Disposition", 'attachment; filename="%s"' % name)]


class DownloadLimitsTest(unittest.TestCase):
    def test_download_limits(self):
        with harness.Desktop(pages={PAGE: LIMITS_PAGE}) as desk:
            home = desk.homes["HOME"]
            folder = home / "Downloads"
            desk.answer("/korvalun/e2e/endless-fast", headers=attachment("endless.bin"),
                        endless=8 * MIB)
            desk.answer("/korvalun/e2e/endless-slow", headers=attachment("slow.bin"),
                        endless=64 * 1024)
            free = os.statvfs(home)
            margin_mib = free.f_bavail * free.f_frsize // MIB - ROOM_MIB
            app = desk.launch(PAGE,
                              env=dict(desk.env(), KORVALUN_DOWNLOAD_MARGIN_MIB=str(margin_mib)))
            wid = app.window()
            places = desk.report("layout")

            def left():
                return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

            desk.click_page(wid, *places["fast"])
            try:
                harness.wait_until(
                    lambda: "the disk is nearly full" in app.stderr(), 40,
                    what="the endless download stopped at the margin")
            except harness.Failure:
                pass
            with self.subTest("stopped at the margin, nothing kept"):
                self.assertIn("a download was stopped: the disk is nearly full", app.stderr())
                harness.wait_until(lambda: left() == [], 10, what="nothing left of it")
                self.assertTrue(app.running())

            # The margin was set from the free space at the start: on a shared disk that
            # changes, so the question on closing is asked of a run with the usual margin.
            self.assertEqual(app.close(), 0)
            app = desk.launch(PAGE)
            wid = app.window()
            places = desk.report("layout", index=1)
            desk.click_page(wid, *places["slow"])
            harness.wait_until(lambda: "a download is saving" in app.stderr()
                               or (folder / "slow.bin").exists(), 20,
                               what="the slow download under way")
            SCREENSHOTS.mkdir(parents=True, exist_ok=True)
            desk.screenshot(wid, SCREENSHOTS / "download-progress-bar.png")
            harness.desktop.close_window(desk.display, wid)
            with self.subTest("closing asks while a download runs"):
                question = desk.wait_window("A download is still running", timeout=10)
                desk.key(question, "alt+c")  # Close and stop
            self.assertEqual(app.wait(), 0)
            with self.subTest("closing stopped the download, nothing kept"):
                self.assertEqual(left(), [])


if __name__ == "__main__":
    harness.main()
