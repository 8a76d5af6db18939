"""A download saves only when the user asked for it, in the real window with real files: a
meta refresh, a page's own a.click() on a data: and on a blob: link with download, a frame and
a scripted navigation to an attachment each reach the program and are held or refused, one
route at a time, and a flood of blob clicks saves nothing without the user's press; Cancel in
the bar leaves nothing behind. One press saves one file; the second and later files of the
same press wait until the user allows them in the bar."""

import collections
import os
import pathlib
import time
import unittest

import harness

PAGE = "/korvalun/e2e/download-consent.html"
SCREENSHOTS = pathlib.Path(os.environ.get(
    "KORVALUN_BUILD_DIR", harness.SOURCE_DIR / "build" / "dev")) / "screenshots"

HELD = "a download waits until the user allows it"
REFUSED = "a download was refused"
# Each way a page reaches for a download by itself, in the order the page tries them, and
# what the program says of it: a data: address is never held, only refused.
ROUTES = [("refresh", HELD), ("data", REFUSED), ("blob", HELD), ("frame", HELD),
          ("navigation", HELD)]
# The attachments the stand-in serves for the routes that go through it.
SERVED = ["refresh", "frame", "navigation"]
# How many downloads the page's flood starts; each one is either held or refused at once.
FLOOD = 100

CONSENT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Download consent</title>
<meta http-equiv="refresh" content="0; url=/korvalun/e2e/auto-refresh">
<script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } button { display: block; height: 40px;
width: 300px; margin: 4px; font: inherit; } iframe { width: 10px; height: 10px; }</style>
</head><body><button id="three" onclick="three()">three files</button>
<script>
function save(name, text) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
}
function three() {
  // One task at a time: the engine keeps only the last click of one task.
  for (let n = 1; n <= 3; n++) {
    setTimeout(function () { save("several-" + n + ".txt", "file " + n); }, (n - 1) * 200);
  }
}
// A navigation that becomes a download stops the page's own loads in flight, the wait for
// the driver's signal among them: it is asked again.
async function next(key) {
  for (;;) {
    try { return await standin.waitSignal(key); } catch (e) {}
  }
}
const routes = {
  data() {
    const a = document.createElement("a");
    a.href = "data:text/plain,unasked";
    a.download = "auto-data.txt";
    document.body.appendChild(a);
    a.click();
  },
  blob() { save("auto-blob.txt", "unasked"); },
  frame() {
    const frame = document.createElement("iframe");
    frame.src = "/korvalun/e2e/auto-frame";
    document.body.appendChild(frame);
  },
  navigation() { location.href = "/korvalun/e2e/auto-navigation"; },
};
// The meta refresh goes first, at load; each later route waits until the driver has seen
// the program deal with the one before, so that none cuts another short.
window.addEventListener("load", async function () {
  for (const route of Object.keys(routes)) {
    await next(route);
    routes[route]();
  }
  await next("flood");
  const r = document.getElementById("three").getBoundingClientRect();
  standin.report("layout", [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]);
  // The engine keeps only the last of the clicks of one task: the flood spreads them out.
  let n = 0;
  const flood = setInterval(function () {
    save("flood-" + n + ".txt", "unasked");
    if (++n === %d) {
      clearInterval(flood);
      standin.report("flooded", n);
    }
  }, 10);
});
</script></body></html>""" % FLOOD


class DownloadConsentTest(unittest.TestCase):
    def test_download_consent(self):
        with harness.Desktop(pages={PAGE: CONSENT_PAGE}) as desk:
            folder = desk.homes["HOME"] / "Downloads"
            for kind in SERVED:
                desk.answer("/korvalun/e2e/auto-" + kind, headers=[
                    ("Content-Type", "text/plain"),
                    ("Content-Disposition", 'attachment; filename="auto-%s.txt"' % kind)],
                    body="unasked")

            def saved():
                return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

            def held():
                return app.stderr().count(HELD)

            def refused():
                return app.stderr().count(REFUSED)

            def outcomes():
                return collections.Counter({HELD: held(), REFUSED: refused()})

            app = desk.launch(PAGE)
            wid = app.window()
            # Each route must show up on its own, as one more download held or refused and
            # nothing saved: a route that never reached the program fails here.
            for n, (route, outcome) in enumerate(ROUTES):
                before = outcomes()
                if n > 0:
                    desk.signal(route)
                try:
                    harness.wait_until(lambda: outcomes() - before or saved(), 30,
                                       what="the %s download dealt with" % route)
                except harness.Failure:
                    pass
                with self.subTest(route=route):
                    self.assertEqual(outcomes() - before, collections.Counter({outcome: 1}))
                    self.assertEqual(saved(), [])
            desk.signal("flood")
            place = desk.report("layout")
            desk.report("flooded")
            # The flood's downloads reach the program after the page's report of them: the bar
            # is answered only once the program has dealt with as many downloads as the flood
            # starts, so that none comes in after Cancel (or after the press below, and takes
            # that press as its own). The engine merges a few of the flood's clicks now and
            # then: once none has come for a while, no more will.
            last = [None, time.monotonic()]

            def flood_handled():
                count = held() + refused()
                if count != last[0]:
                    last[:] = [count, time.monotonic()]
                return (count >= len(ROUTES) + FLOOD or len(saved()) >= 50
                        or time.monotonic() - last[1] > harness.scaled(2))

            harness.wait_until(flood_handled, 30, what="the flood handled")
            with self.subTest("nothing saved without the user's act"):
                self.assertEqual(saved(), [])
            SCREENSHOTS.mkdir(parents=True, exist_ok=True)
            desk.screenshot(wid, SCREENSHOTS / "download-consent-bar.png")

            # Those beyond what may wait were refused at once; Cancel refuses each waiting one.
            # The page is clicked only after that: a button activated by its key holds the
            # keyboard for a moment before it acts, and GTK drops the clicks elsewhere meanwhile.
            waiting, refused_before = held(), refused()
            desk.key(wid, "alt+c")  # Cancel in the bar: the waiting downloads go
            harness.wait_until(lambda: refused() >= refused_before + waiting, 30,
                               what="every waiting download refused")
            with self.subTest("Cancel leaves nothing under any name"):
                self.assertEqual(saved(), [])

            # One press: the first file is the user's; the other two wait for Allow.
            before = held()
            desk.click_page(wid, *place)
            harness.wait_until(lambda: (folder / "several-1.txt").is_file(), 30,
                               what="the pressed download saved")
            try:
                harness.wait_until(lambda: held() >= before + 2, 20,
                                   what="the second and third downloads waiting")
            except harness.Failure:
                pass
            with self.subTest("the second and third files wait for the user"):
                self.assertEqual(saved(), ["several-1.txt"])
            desk.screenshot(wid, SCREENSHOTS / "download-several-bar.png")
            time.sleep(harness.PERMISSION_ARMED)  # Allow waits a moment, as a question does
            desk.key(wid, "alt+a")  # Allow
            harness.wait_until(lambda: saved() == ["several-%d.txt" % n for n in (1, 2, 3)],
                               30, what="the allowed downloads saved")
            self.assertEqual((folder / "several-3.txt").read_text(), "file 3")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
