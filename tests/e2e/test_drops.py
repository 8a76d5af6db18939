"""Files dragged from a file manager onto the window: the page gets the files themselves, as a
file input would give them, and never where they are on the disk. A real drag under Xvfb: a
GTK window of our own (tools/drag-source) offers the files as Nautilus does, moved by real
pointer input."""

import json
import os
import subprocess
import unittest

import harness

PAGE = "/korvalun/e2e/drops.html"

# A zone that takes drops and reports everything a drop carries, and a file input below it.
PAGE_TEXT = """<!doctype html><html><head><meta charset="utf-8">
<script src="/standin.js"></script>
<style>
  body { margin: 0; }
  #zone { position: fixed; left: 0; top: 0; width: 100%; height: 300px; background: #cde; }
  #picker { position: fixed; left: 40px; top: 400px; width: 300px; height: 60px; }
</style></head><body>
<div id="zone">drop here</div><input id="picker" type="file" multiple>
<script>
function carried(dt) {
  const data = {};
  for (const type of dt.types) data[type] = dt.getData(type);
  return {types: Array.from(dt.types), data: data, files: Array.from(dt.files).map(f => f.name)};
}
async function files(list) {
  return Promise.all(Array.from(list).map(async f => ({
    name: f.name, size: f.size, type: f.type, lastModified: f.lastModified, text: await f.text()})));
}
document.addEventListener("dragenter", e => standin.report("enter",
  Object.assign({target: e.target.id}, carried(e.dataTransfer))));
const zone = document.getElementById("zone");
zone.addEventListener("dragover", e => e.preventDefault());
zone.addEventListener("drop", e => {
  e.preventDefault();
  const seen = carried(e.dataTransfer);
  files(e.dataTransfer.files).then(list => standin.report("drop", Object.assign(seen, {files: list})));
});
const picker = document.getElementById("picker");
let inputs = 0;
picker.addEventListener("input", () => inputs++);
picker.addEventListener("change", async () =>
  standin.report("change", {inputs: inputs, files: await files(picker.files)}));
standin.report("ready", true);
</script></body></html>"""

DRAG_SOURCE = harness.BIN.parent / "tools" / "drag-source"
# Where the source window sits: beside the program's window, never under it.
SOURCE_SIZE = 120


class DropTest(unittest.TestCase):
    def drag(self, desk, wid, paths, to, target):
        """Drags paths from the source window to window point `to`; before the release, waits
        until the page has seen the drag enter the element with id target."""
        where = desk.geometry(wid)
        place = (where["x"] + where["width"] + 20, where["y"] + 20)
        if place[0] + SOURCE_SIZE > desk.screen_size()[0]:
            place = (where["x"] + 20, where["y"] + where["height"] + 20)
        entered_before = len(desk.reports("enter"))
        out = desk.root / ("drag-source-%d.out" % entered_before)
        with open(out, "w") as sink:
            source = subprocess.Popen([str(DRAG_SOURCE), str(place[0]), str(place[1]),
                                       *map(str, paths)], env=desk.env(), stdout=sink,
                                      stderr=subprocess.DEVNULL)
        try:
            harness.wait_until(lambda: "ready" in out.read_text(), 30, what="the drag source")
            start = (place[0] + SOURCE_SIZE // 2, place[1] + SOURCE_SIZE // 2)
            end = (where["x"] + to[0], where["y"] + harness.HEADER_BAR + to[1])
            desk.drag(start, end, until=lambda: any(
                seen["target"] == target for seen in desk.reports("enter")[entered_before:]))
            harness.wait_until(lambda: "ended" in out.read_text(), 30, what="the drag's end")
        finally:
            source.kill()
            source.wait()

    def assert_no_path(self, seen, folder):
        text = json.dumps(seen, ensure_ascii=False)
        for leak in (str(folder), "file:", os.path.basename(folder)):
            self.assertNotIn(leak, text, "the page saw where the file is")

    def test_dropped_files_reach_the_page_without_their_paths(self):
        with harness.Desktop(pages={PAGE: PAGE_TEXT}) as desk:
            private = desk.homes["HOME"] / "Private-Notes-7q"
            private.mkdir()
            note = private / "check result.txt"
            note.write_text("fentanyl: positive\n")
            second = private / "strip.csv"
            second.write_text("a,b\n1,2\n")
            folder = private / "a folder"
            folder.mkdir()
            fifo = private / "pipe"
            os.mkfifo(fifo)
            link = private / "link.txt"
            link.symlink_to(note)
            # A name that is no UTF-8 reaches the page readable, with the usual stand-in.
            latin = private / os.fsdecode(b"caf\xe9.txt")
            latin.write_text("x")
            huge = private / "huge.bin"
            with open(huge, "wb") as f:
                f.truncate(80 * 1024 * 1024)

            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("ready")

            # One file onto the zone: while it moves the page knows files come; at the drop it
            # has them, with their names and contents only.
            self.drag(desk, wid, [note], (300, 150), "zone")
            entered = desk.reports("enter")[0]
            dropped = desk.report("drop")
            print("dragenter saw:", json.dumps(entered, ensure_ascii=False))
            print("drop saw:", json.dumps(dropped, ensure_ascii=False))
            self.assert_no_path(entered, private)
            self.assert_no_path(dropped, private)
            self.assertIn("Files", entered["types"])
            self.assertEqual(dropped["types"], ["Files"])
            mtime = int(note.stat().st_mtime * 1000)
            [got] = dropped["files"]
            self.assertEqual((got["name"], got["size"], got["type"], got["text"]),
                             ("check result.txt", 19, "text/plain", "fentanyl: positive\n"))
            self.assertLessEqual(abs(got["lastModified"] - mtime), 1000)

            # Too much at once: the user is told, the page gets nothing.
            self.drag(desk, wid, [second, huge], (300, 150), "zone")
            harness.wait_until(lambda: "too large" in app.stderr(), 30,
                               what="the message about the size")

            # What is no regular file (a folder, a pipe, a link, a file gone) is left out.
            # An address among them is given as one, as a browser gives a dragged link.
            self.drag(desk, wid, [folder, fifo, link, private / "gone.txt", second, latin,
                                  "https://example.org/a?b"], (300, 150), "zone")
            mixed = desk.report("drop", index=1)
            self.assert_no_path(mixed, private)
            self.assertEqual([(f["name"], f["text"]) for f in mixed["files"]],
                             [("strip.csv", "a,b\n1,2\n"), ("caf\ufffd.txt", "x")])
            self.assertEqual(mixed["data"]["text/uri-list"], "https://example.org/a?b")
            self.assertIn("left out", app.stderr())

            # Onto a file input: it takes them as a file picker would, and says so.
            self.drag(desk, wid, [note, second], (190, 430), "picker")
            changed = desk.report("change")
            print("file input saw:", json.dumps(changed, ensure_ascii=False))
            self.assert_no_path(changed, private)
            self.assertEqual(changed["inputs"], 1)
            self.assertEqual([f["name"] for f in changed["files"]],
                             ["check result.txt", "strip.csv"])
            self.assertEqual(len(desk.reports("drop")), 2, "no drop reached the zone meanwhile")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
