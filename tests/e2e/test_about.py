"""About KorvaLUN: opened by the application action `about` (as `gapplication action` reaches
it) and from the primary menu (F10). It names the version and the hosted address, and where
the program keeps its data with the same byte counts as the storage report; the licence is the
package's own."""

import re
import subprocess
import time
import unittest

import harness
from desktop import x_tool

PAGE = "/korvalun/e2e/about.html"

# Reports the storage report each time the driver asks.
ABOUT_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<script src="/standin.js"></script></head><body><p>About</p><script>
(async function () {
  for (let i = 0; ; i++) {
    await standin.waitSignal("measure" + i);
    await standin.report("storage", await klNativeStorage.status());
  }
})();
</script></body></html>"""

SELECTION_READ = harness.BIN.parent / "tools" / "selection-read"


def dialog_texts(desk, dialog, tabs=8):
    """The texts a user can select in the dialog, found as keyboard focus moves through it:
    each selectable label selects itself when it takes the focus."""
    texts = []
    for _ in range(tabs):
        out = subprocess.run([str(SELECTION_READ), "primary"], env=desk.env(),
                             stdout=subprocess.PIPE, text=True, timeout=30).stdout
        if out and out not in texts:
            texts.append(out)
        desk.key(dialog, "Tab")
        time.sleep(0.2)
    return texts


def byte_counts(text):
    """The exact byte counts in the dialog's text: "1.2 MB (1,234,567 bytes)", "0 bytes"."""
    return [int(n.replace(",", "")) for n in re.findall(r"(?:\(|^)([\d,]+) bytes", text, re.M)]


class AboutTest(unittest.TestCase):
    def test_about(self):
        with harness.Desktop(pages={PAGE: ABOUT_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            desk.signal("measure0")
            before = desk.report("storage", index=0)

            ran = desk.gapplication_action("about")
            self.assertEqual(ran.returncode, 0, ran.stdout)
            about = desk.wait_window("About KorvaLUN")
            self.assertEqual(desk.windows(), [wid], "still one KorvaLUN window")
            # The folders are measured when the dialog opens; give the walk a moment.
            deadline = time.monotonic() + 20
            while True:
                texts = dialog_texts(desk, about)
                folders = next((t for t in texts if "Data: " in t and "bytes)" in t), None)
                if folders or time.monotonic() > deadline:
                    break
            desk.signal("measure1")
            after = desk.report("storage", index=1)

            with self.subTest("version"):
                self.assertIn("1.620.1", texts)
            self.assertIsNotNone(folders, "no folder figures among %r" % texts)
            with self.subTest("the folders and their sizes, as the storage report counts"):
                self.assertIn("Data: %s\n" % desk.data_dir, folders)
                self.assertIn("Cache: %s\n" % desk.cache_dir, folders)
                data, cache = byte_counts(folders)
                low = min(before["appDataBytes"], after["appDataBytes"])
                high = max(before["appDataBytes"], after["appDataBytes"])
                # The engine writes its files when it likes: the dialog's count lies between
                # the page's reports from before and after it.
                self.assertGreater(data, 0)
                self.assertTrue(low <= data <= high, (low, data, high))
                caches = (before["appCacheBytes"], after["appCacheBytes"])
                self.assertTrue(min(caches) <= cache <= max(caches), (caches, cache))

            # Closed, and opened again from the primary menu: F10, then its last entry.
            desk.key(about, "Escape")
            harness.wait_until(lambda: not desk.windows_named("About KorvaLUN"), 10,
                               what="the dialog to close")
            desk.key(wid, "F10")
            time.sleep(0.5)
            # The menu's keyboard focus wraps around: Up from the first entry is the last one,
            # About, however many entries stand between (each zoom button is one of them).
            x_tool(desk.display, "xdotool", "key", "Up", "Return")
            with self.subTest("About from the primary menu"):
                desk.wait_window("About KorvaLUN", timeout=10)
            self.assertEqual(desk.title(wid)["_NET_WM_NAME"], "KorvaLUN")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
