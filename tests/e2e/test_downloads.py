"""Downloads in the real window: every download lands in the user's download folder (as the
XDG user-dirs file names it) under a safe name that was free, so a file of the user's with the
same name stays exactly as it was, and nothing else is left in the folder; data:, blob and
octet-stream downloads are saved like the rest; a top-level answer that is not a page is saved
instead of replacing the application; a bar says where the file went (standard error only
that one was saved), and its "Open" and "Show in folder" reach the desktop."""

import os
import pathlib
import time
import unittest
import urllib.parse

import harness

PAGE = "/korvalun/e2e/downloads.html"
SCREENSHOTS = pathlib.Path(os.environ.get("KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"

USERS_NOTES = b"My own notes: meeting at 18:00.\n\x00\xff binary tail stays too\n"
USERS_EXPORT = b"date,substance,result\n2026-07-01,sample,kept\n"
CSV = "date,substance,result\n2026-08-01,new,downloaded\n"

# One row per link, clicked for real in this order: its id, its markup, the name it must be
# saved under, and the bytes it must hold.
LINKS = [
    ("attachment", '<a id="attachment" href="/korvalun/e2e/export?kind=notes">notes</a>',
     "notes (1).txt", b"downloaded notes\n"),
    ("inline-csv", '<a id="inline-csv" href="/korvalun/e2e/drug-check-export.csv">csv</a>',
     "drug-check-export (1).csv", CSV.encode()),
    ("octet", '<a id="octet" href="/korvalun/e2e/raw-data">octet</a>', "raw-data", b"\x01\x02raw"),
    ("data", '<a id="data" download="data-export.csv" href="data:text/csv,a%2Cb%0A1%2C2%0A">'
     'data</a>', "data-export.csv", b"a,b\n1,2\n"),
    ("blob", '<button id="blob" onclick="saveBlob()">blob</button>', "blob-export.json",
     b'{"saved":true}'),
    ("hostile", '<a id="hostile" download="../../.bashrc" href="data:text/plain,echo%20hi">'
     'hostile</a>', "bashrc", b"echo hi"),
]
# A download whose answer breaks off: the bar says so and no partial file is left.
BROKEN = '<a id="broken" href="/korvalun/e2e/broken-export">broken</a>'

DOWNLOADS_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Downloads</title><script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } a, button { display: block; height: 40px;
width: 300px; margin: 4px; font: inherit; }</style></head>
<body>%s
<script>
const token = String(Math.random());
async function retried(path, init, status) {
  for (;;) {
    const stop = new AbortController();
    const timer = setTimeout(function () { stop.abort(); }, 10000);
    try {
      const answer = await fetch(path, Object.assign({ signal: stop.signal }, init));
      if (answer.status === status) return;
    } catch (e) {
    } finally {
      clearTimeout(timer);
    }
    await new Promise(function (done) { setTimeout(done, 200); });
  }
}
function saveBlob() {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob(['{"saved":true}'], { type: "application/json" }));
  a.download = "blob-export.json";
  document.body.appendChild(a);
  a.click();
}
window.addEventListener("load", async function () {
  const places = {};
  for (const el of document.querySelectorAll("a, button")) {
    const r = el.getBoundingClientRect();
    places[el.id] = [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  }
  // A navigation that turns into a download stops the page's loads in flight ("Load
  // failed"), and may do so to these polls and reports too: each one gives up after a while
  // and is sent again. That includes this first report: the driver clicks as soon as the
  // stand-in has it, often before its answer is back in the page.
  await retried("/__report?key=layout", {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ token: token, places: places }) }, 204);
  for (let n = 1; ; n++) {
    await retried("/__signal?key=ping" + n + "&wait=5", {}, 200);
    await retried("/__report?key=pong" + n, {
      method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ token: token, href: location.href }) }, 204);
  }
});
</script></body></html>""" % "\n".join([markup for _, markup, _, _ in LINKS] + [BROKEN])


def local(address):
    """The path the desktop handed to the recorder, whether as a path or a file URI."""
    text = urllib.parse.unquote(address)
    return text[len("file://"):] if text.startswith("file://") else text


class DownloadsTest(unittest.TestCase):
    def test_downloads(self):
        with harness.Desktop(pages={PAGE: DOWNLOADS_PAGE},
                             opener_types=("text/csv", "inode/directory")) as desk:
            home = desk.homes["HOME"]
            folder = home / "Lataukset"
            (desk.homes["XDG_CONFIG_HOME"] / "user-dirs.dirs").write_text(
                'XDG_DOWNLOAD_DIR="$HOME/Lataukset"\n')
            folder.mkdir()
            (folder / "notes.txt").write_bytes(USERS_NOTES)
            (folder / "drug-check-export.csv").write_bytes(USERS_EXPORT)
            desk.answer("/korvalun/e2e/export", headers=[
                ("Content-Type", "text/plain"),
                ("Content-Disposition", 'attachment; filename="notes.txt"')],
                body="downloaded notes\n")
            desk.answer("/korvalun/e2e/drug-check-export.csv",
                        headers=[("Content-Type", "text/csv")], body=CSV)
            desk.answer("/korvalun/e2e/raw-data",
                        headers=[("Content-Type", "application/octet-stream")],
                        body="\x01\x02raw")
            desk.answer("/korvalun/e2e/broken-export", headers=[
                ("Content-Type", "text/csv"),
                ("Content-Disposition", 'attachment; filename="broken.csv"')],
                body="date,substance\n", length=100000)

            app = desk.launch(PAGE)
            wid = app.window()
            layout = desk.report("layout")
            pings = 0
            for element, _, name, content in LINKS:
                with self.subTest(download=element):
                    desk.click_page(wid, *layout["places"][element])
                    saved = folder / name
                    harness.wait_until(
                        lambda: saved.exists() and saved.read_bytes() == content
                        and app.stderr().count("a download was saved") == pings + 1,
                        30, what="%s saved with its content" % name)
                    pings += 1
                    desk.signal("ping%d" % pings)
                    pong = desk.report("pong%d" % pings, timeout=30)
                    self.assertEqual(pong["token"], layout["token"],
                                     "the application page stayed where it was")

            with self.subTest("the user's own files are untouched"):
                self.assertEqual((folder / "notes.txt").read_bytes(), USERS_NOTES)
                self.assertEqual((folder / "drug-check-export.csv").read_bytes(), USERS_EXPORT)
                self.assertEqual(sorted(p.name for p in folder.iterdir()),
                                 sorted(["notes.txt", "drug-check-export.csv"]
                                        + [name for _, _, name, _ in LINKS]))
                self.assertFalse((home / ".bashrc").exists())

            SCREENSHOTS.mkdir(parents=True, exist_ok=True)
            time.sleep(0.5)
            desk.screenshot(wid, SCREENSHOTS / "download-bar.png")

            # The bar's buttons act on the last file saved; a CSV is what the recorder opens.
            desk.click_page(wid, *layout["places"]["inline-csv"])
            csv_copy = folder / "drug-check-export (2).csv"
            harness.wait_until(lambda: csv_copy.exists()
                               and app.stderr().count("a download was saved") == pings + 1,
                               30, what="the second copy of the CSV")
            desk.key(wid, "alt+o")
            opened = harness.wait_until(lambda: desk.opened(), 20, what="Open on the desktop")
            self.assertEqual([local(u) for u in opened], [str(csv_copy)])
            desk.key(wid, "alt+f")
            opened = harness.wait_until(lambda: len(desk.opened()) >= 2 and desk.opened(), 20,
                                        what="Show in folder on the desktop")
            self.assertEqual(local(opened[1]).rstrip("/"), str(folder))

            with self.subTest("a download that breaks off"):
                desk.click_page(wid, *layout["places"]["broken"])
                harness.wait_until(lambda: "a download failed; nothing was saved" in app.stderr(),
                                   30, what="the message for the broken download")
                harness.wait_until(lambda: not any("broken" in p.name for p in folder.iterdir()),
                                   10, what="no partial file left")
                time.sleep(0.5)
                desk.screenshot(wid, SCREENSHOTS / "download-failed-bar.png")

            with self.subTest("names and paths of downloads stay off standard error"):
                for name in [name for _, _, name, _ in LINKS] + ["broken.csv", str(folder)]:
                    self.assertNotIn(name, app.stderr())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
