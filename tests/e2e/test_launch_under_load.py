"""The user's click reaches the desktop while the page keeps the program busy: with thousands
of storage reports asked for at once, a real click on an external link is handed to the
desktop within seconds, and every one of those calls is still answered with a report."""

import time
import unittest

import harness
from test_hostile import ELSEWHERE, wait_for_opened

PAGE = "/korvalun/e2e/launch-under-load.html"
TARGET = ELSEWHERE + "/under-load"
CALLS = 3000
# Far more than a launch takes on an idle program, far less than it took behind the walks.
LAUNCH_BOUND = 20
# A profile that has seen some use: enough files that one walk of it takes a moment.
FOLDERS, FILES_EACH = 200, 200

LOAD_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Busy</title><script src="/standin.js"></script>
<style>body { margin: 0; } a { display: block; height: 40px; width: 300px; }</style></head>
<body><a id="out" href="%s">out</a>
<script>
window.addEventListener("load", async function () {
  const r = document.getElementById("out").getBoundingClientRect();
  await standin.report("layout", [Math.round(r.left + 20), Math.round(r.top + r.height / 2)]);
  await standin.waitSignal("flood");
  let resolved = 0;
  const rejected = [];
  const calls = [];
  for (let i = 0; i < %d; i++) {
    calls.push(window.klNativeStorage.status().then(
      function (report) { if (typeof report.appDataBytes === "number") resolved++; },
      function (e) { rejected.push(String(e)); }));
  }
  await standin.report("queued", calls.length);
  await Promise.all(calls);
  await standin.report("answered", { resolved: resolved, rejected: rejected.slice(0, 5),
                                     rejectedCount: rejected.length });
});
</script></body></html>
""" % (TARGET, CALLS)


class LaunchUnderLoadTest(unittest.TestCase):
    def test_click_is_not_queued_behind_storage_walks(self):
        with harness.Desktop(pages={PAGE: LOAD_PAGE}) as desk:
            for folder in range(FOLDERS):
                path = desk.data_dir / "e2e" / ("%03d" % folder)
                path.mkdir(parents=True)
                for n in range(FILES_EACH):
                    (path / ("%03d" % n)).write_bytes(b"x")
            app = desk.launch(PAGE)
            wid = app.window()
            place = desk.report("layout")
            desk.signal("flood")
            self.assertEqual(desk.report("queued"), CALLS)
            desk.click_page(wid, *place)
            clicked = time.monotonic()
            with self.subTest("the click reaches the desktop"):
                self.assertEqual(wait_for_opened(desk, 1, timeout=LAUNCH_BOUND), [TARGET])
                print("launch after %.1f s" % (time.monotonic() - clicked))
            with self.subTest("every call is answered with a report"):
                answered = desk.report("answered", timeout=120)
                self.assertEqual(answered, {"resolved": CALLS, "rejected": [],
                                            "rejectedCount": 0})
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
