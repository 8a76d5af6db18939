"""The download bar in the real window: a download under way shows a progress line whose
fraction moves and which says the sizes and the time left; its × puts the bar away while the
download goes on, and a button in the corner brings it back; and the bar's question when a
page wants several files opens clear of the pointer with an Allow that waits a moment, so that
a real double click on bait the page put where Allow appears saves none of the files waiting."""

import re
import time
import unittest

import harness
import desktop  # noqa: E402  (harness puts the stand-in's folder on the path)

BAR = {"KORVALUN_TEST_DOWNLOAD_BAR": "1"}
BAR_COLOUR = "#1f4e4a"
PROGRESS = re.compile(r"KorvaLUN: download bar (shown|put away): progress ([-\d.]+): (.*)")
HELD = "a download waits until the user allows it"

BIG = "/korvalun/e2e/big-export"
# Sent at a MiB a second: long enough to watch, and to put the bar away and back meanwhile.
BIG_SIZE = 16 << 20
PROGRESS_PAGE = """<!doctype html><html><head><script src="/standin.js"></script></head>
<body style="margin:0"><a id="big" href="%s" style="display:block;width:300px;height:40px">
export</a><script>standin.report("ready", true);</script></body></html>""" % BIG

BAIT = "/korvalun/e2e/download-bait.html"
FILES = 15
BAIT_PAGE = """<!doctype html><html><head><script src="/standin.js"></script></head>
<body style="margin:0"><button id="bait" style="position:fixed;width:120px;height:60px;
display:none">Open</button><script>
function save(name) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob(["bait"], { type: "text/plain" }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
}
// The engine keeps only the last click of one task: one file a task.
function many() {
  for (let n = 1; n <= %d; n++) {
    setTimeout(function () { save("bait-" + n + ".txt"); }, (n - 1) * 20);
  }
}
let laid = false;
bait.onmousedown = function () { if (!laid) { laid = true; many(); } };
window.addEventListener("load", async function () {
  // First one download nobody asked for, so that the driver sees where Allow appears.
  save("unasked.txt");
  const place = await standin.waitSignal("bait");
  bait.style.left = (place[0] - 60) + "px";
  bait.style.top = (place[1] - 30) + "px";
  bait.style.display = "block";
  standin.report("laid", true);
});
</script></body></html>""" % FILES


def button(desk, name):
    """The lowest push button of that name in the window, as a screen reader finds it (at
    window pixels)."""
    found = [n for n in desk.accessible_tree()
             if n["role"] == "push button" and n["name"] == name and n["width"] > 0]
    return max(found, key=lambda n: n["y"]) if found else None


def centre(node):
    return node["x"] + node["width"] // 2, node["y"] + node["height"] // 2


class DownloadBarTest(unittest.TestCase):
    def test_progress_line_and_putting_the_bar_away(self):
        with harness.Desktop(pages={"/korvalun/e2e/progress.html": PROGRESS_PAGE}) as desk:
            desk.start_accessibility()
            desk.answer(BIG, headers=[
                ("Content-Type", "application/octet-stream"),
                ("Content-Disposition", 'attachment; filename="big-export.bin"'),
                ("Content-Length", str(BIG_SIZE))], endless=1 << 20)
            app = desk.launch("/korvalun/e2e/progress.html", env=dict(desk.env(), **BAR))
            wid = app.window()
            desk.report("ready")
            folder = desk.homes["HOME"] / "Downloads"

            def lines():
                return [m.groups() for m in map(PROGRESS.match, app.stderr().splitlines())
                        if m]

            desk.click_page(wid, 150, 20)
            # The time left shows once the rate has settled, a moment after the start.
            harness.wait_until(lambda: len({f for _, f, _ in lines()}) >= 3
                               and lines()[-1][2].endswith("left"), 30,
                               what="the progress line moving, with the time left")
            with self.subTest("the fraction moves and the line says sizes and time left"):
                seen = lines()
                fractions = [float(f) for _, f, _ in seen]
                self.assertEqual(fractions, sorted(fractions))
                self.assertTrue(all(0 <= f < 1 for f in fractions), fractions)
                self.assertGreater(fractions[-1], fractions[0])
                texts = [t for _, _, t in seen]
                self.assertTrue(all(re.fullmatch(r"[\d.]+\s(bytes|kB|MB) of 16\.8\sMB"
                                                 r"( — \d+ (seconds?|minutes?) left)?", t)
                                    for t in texts), texts)
                self.assertRegex(texts[-1], r"— \d+ seconds? left$")
                self.assertGreater(desk.screen_share(BAR_COLOUR), 0)
            with self.subTest("a screen reader reads the sizes and the time left"):
                read = [n["name"] for n in desk.accessible_tree() if n["role"] == "progress bar"]
                # The page's own loading line is the other one.
                self.assertTrue(any(re.search(r"of 16\.8\sMB — \d+ seconds? left$", name)
                                    for name in read), read)

            close = button(desk, "Close")
            self.assertIsNotNone(close, "the bar's × is in the tree")
            desk.click(wid, *centre(close))
            harness.wait_until(lambda: "KorvaLUN: download bar put away" in app.stderr(), 10,
                               what="the bar put away")
            count = len(lines())
            harness.wait_until(lambda: len(lines()) >= count + 3, 20,
                               what="the download going on")
            with self.subTest("× puts the bar away and the download goes on"):
                time.sleep(0.5)
                self.assertEqual(desk.screen_share(BAR_COLOUR), 0, "the bar stays away")
                later = lines()[count:]
                self.assertTrue(all(state == "put away" for state, _, _ in later), later)
                self.assertFalse(folder.exists() and any(folder.glob("big-export*")))

            back = button(desk, "Show the download")
            self.assertIsNotNone(back, "a way back to the bar")
            desk.click(wid, *centre(back))
            harness.wait_until(lambda: "KorvaLUN: download bar shown again" in app.stderr(),
                               10, what="the bar back")
            count = len(lines())
            harness.wait_until(lambda: len(lines()) >= count + 1, 20, what="progress again")
            with self.subTest("the way back shows the bar with the download going on"):
                self.assertEqual(lines()[-1][0], "shown")
                self.assertGreater(desk.screen_share(BAR_COLOUR), 0)
            harness.wait_until(lambda: (folder / "big-export.bin").is_file(), 40,
                               what="the download saved")
            self.assertEqual((folder / "big-export.bin").stat().st_size, BIG_SIZE)
            self.assertEqual(app.close(), 0)

    def test_double_click_on_bait_where_allow_appears_saves_nothing(self):
        with harness.Desktop(pages={BAIT: BAIT_PAGE}) as desk:
            desk.start_accessibility()
            app = desk.launch(BAIT, env=dict(desk.env(), **BAR))
            wid = app.window()
            folder = desk.homes["HOME"] / "Downloads"

            def saved():
                return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

            # Where Allow appears while the pointer is out of the way.
            harness.wait_until(lambda: app.stderr().count(HELD) >= 1, 30,
                               what="the unasked download waiting")
            harness.wait_until(lambda: button(desk, "Allow") is not None, 20,
                               what="Allow in the tree")
            x, y = centre(button(desk, "Allow"))
            desk.key(wid, "alt+c")  # Cancel: the unasked download goes
            harness.wait_until(lambda: "KorvaLUN: a download was refused" in app.stderr(), 10,
                               what="the unasked download refused")
            desk.signal("bait", [x, y - harness.HEADER_BAR])
            desk.report("laid")
            time.sleep(0.5)

            # A real double click on the bait: the first press makes the page start its
            # downloads, the second lands where Allow appeared; and one more press once the
            # question is surely there.
            before = app.stderr().count(HELD)
            desktop.x_tool(desk.display, "xdotool", "mousemove", "--window", str(wid), str(x),
                           str(y), "click", "--repeat", "2", "--delay", "80", "1")
            harness.wait_until(lambda: app.stderr().count(HELD) > before, 20,
                               what="the question")
            desk.key(wid, "alt+a")  # at once: Allow takes no key yet
            try:
                harness.wait_until(lambda: app.stderr().count(HELD) >= FILES - 1, 20,
                                   what="the bait's downloads waiting")
            except harness.Failure:
                pass
            desk.click(wid, x, y)
            time.sleep(harness.PERMISSION_ARMED)
            with self.subTest("the question opened clear of the pointer"):
                self.assertIn("KorvaLUN: download bar asks at the top", app.stderr())
            with self.subTest("nothing waiting was saved by the presses"):
                # Each real press or key of the user's stands for one file of its own at most
                # (two presses, one key), never for the files waiting.
                self.assertLessEqual(len(saved()), 3, saved())
                self.assertTrue(all(name.startswith("bait-") for name in saved()), saved())
            # Once it has waited, Allow does what it says.
            desk.key(wid, "alt+a")
            harness.wait_until(lambda: len(saved()) == FILES, 30, what="the allowed files")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
