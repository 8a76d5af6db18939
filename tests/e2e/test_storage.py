"""klNativeStorage.status() seen from real pages: the report's figures against the files the
test put into the application's data and cache directories, from every address under the
application's path (two calls at once on each), the rejection just outside it, and a window
closed while a long walk is still running."""

import os
import time
import unittest

import harness

# The webview keeps its own website data in the data directory too, in amounts that no test
# controls. The test's data files are sparse and large multiples of UNIT, so the webview's few
# bytes can only show below UNIT; the cache directory holds the test's files alone.
UNIT = 1 << 36
DATA_FILES = {  # path below the data directory: (units, category)
    "e2e/IndexedDB/v1/db": (3, "indexedDBBytes"),
    "e2e/WebKit/CacheStorage/IndexedDB/entry": (5, "cacheStorageBytes"),
    "e2e/Local Storage/leveldb/log": (7, "localStorageBytes"),
    "e2e/webview/state": (9, "otherWebDataBytes"),
    "e2e/plain": (11, "otherAppBytes"),
}
CACHE_FILES = {  # path below the cache directory: (bytes, category)
    "WebKit/NetworkCache/Records/r1": (1000, "httpCacheBytes"),
    "thumbnails/t1": (20, "otherAppBytes"),
}
KEYS = ["cacheStorageBytes", "httpCacheBytes", "indexedDBBytes", "localStorageBytes",
        "otherAppBytes", "otherWebDataBytes"]
# Categories that only a page's own use of those storage kinds adds to (the webview writes a
# few bytes of CacheStorage on its own at start); these pages use none, so they are exact.
UNTOUCHED = ["indexedDBBytes", "localStorageBytes", "otherWebDataBytes"]

SETTLED = r"""
function settled(promise) {
  return Promise.resolve(promise).then(
    function (v) { return { resolved: v }; },
    function (e) { return { rejected: e, rejectedType: e === null ? "null" : typeof e }; });
}
"""

WALK = ["/korvalun", "/korvalun/", "/korvalun/e2e/storage/deeper/page.html",
        "/korvalun?tab=2#frag", "/korvalun-x"]

WALK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head><body><script>
%s
(async function () {
  const walk = %s;
  const step = Number(sessionStorage.getItem("storage-step"));
  // Two calls at once, answered by one walk; arguments sent with the second (straight through
  // the shell's object) change nothing.
  const first = settled(window.klNativeStorage.status());
  const second = settled(window.__KORVALUN__.invoke("storage_info", { also: "ignored" }));
  await standin.report("step" + step, { href: location.href, first: await first,
                                        second: await second });
  if (step + 1 < walk.length) {
    sessionStorage.setItem("storage-step", String(step + 1));
    location.assign(walk[step + 1]);
  }
})();
</script></body></html>
""" % (SETTLED, str(WALK).replace("'", '"'))

START_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head><body><script>
(async function () {
  await standin.clearStart();
  sessionStorage.setItem("storage-step", "0");
  location.assign("%s");
})();
</script></body></html>
""" % WALK[0]

SLOW_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><script src="/standin.js"></script></head><body><script>
%s
(async function () {
  const calls = [1, 2, 3, 4].map(function () {
    return settled(window.klNativeStorage.status()).then(function (outcome) {
      return standin.report("finished", outcome);
    });
  });
  await standin.report("started", calls.length);
})();
</script></body></html>
""" % SETTLED


def make_file(path, length):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(length)


class StorageTest(unittest.TestCase):
    def check_report(self, report):
        # The page's own JSON.stringify of the report lists the members in byte order.
        self.assertEqual(list(report), ["appCacheBytes", "appDataBytes", "measurementScope",
                                        "platform", "storageBreakdown"])
        self.assertEqual(list(report["storageBreakdown"]), KEYS)
        self.assertEqual(report["measurementScope"], "app-managed-directories")
        self.assertEqual(report["platform"], "linux")
        self.assertEqual(report["appCacheBytes"], sum(n for n, _ in CACHE_FILES.values()))
        breakdown = report["storageBreakdown"]
        self.assertEqual(sorted(breakdown), KEYS)
        expected = dict.fromkeys(KEYS, 0)
        for units, key in DATA_FILES.values():
            expected[key] += units * UNIT
        for length, key in CACHE_FILES.values():
            expected[key] += length
        for key in KEYS:
            self.assertIsInstance(breakdown[key], int, key)
            if key in UNTOUCHED:
                self.assertEqual(breakdown[key], expected[key], key)
            else:
                self.assertEqual(breakdown[key] // UNIT, expected[key] // UNIT, key)
                self.assertGreaterEqual(breakdown[key], expected[key], key)
        self.assertEqual(report["appDataBytes"], sum(breakdown.values()))

    def test_reports_from_the_application_pages(self):
        pages = {"/korvalun/e2e/storage/start.html": START_PAGE,
                 "/korvalun/index.html": WALK_PAGE,
                 "/korvalun/e2e/storage/deeper/page.html": WALK_PAGE,
                 "/korvalun-x/index.html": WALK_PAGE}
        with harness.Desktop(pages=pages) as desk:
            for path, (units, _) in DATA_FILES.items():
                make_file(desk.data_dir / path, units * UNIT)
            for path, (length, _) in CACHE_FILES.items():
                make_file(desk.cache_dir / path, length)
            # Links count nothing, wherever they point.
            os.symlink("/usr", desk.cache_dir / "to-usr")
            os.symlink(desk.data_dir / "e2e/plain", desk.cache_dir / "to-plain")

            app = desk.launch("/korvalun/e2e/storage/start.html")
            steps = [desk.report("step%d" % i) for i in range(len(WALK))]
            for path, step in zip(WALK, steps):
                with self.subTest(path=path):
                    self.assertEqual(step["href"], desk.url(path))
                    for call in ("first", "second"):
                        outcome = step[call]
                        if path == "/korvalun-x":
                            self.assertEqual(outcome, {"rejected": "unsupported_origin",
                                                       "rejectedType": "string"})
                        else:
                            self.assertIn("resolved", outcome, outcome)
                            self.check_report(outcome["resolved"])
            self.assertEqual(app.close(), 0)

    def test_closing_the_window_during_a_long_walk_exits_at_once(self):
        with harness.Desktop(pages={"/korvalun/e2e/storage/slow.html": SLOW_PAGE}) as desk:
            # A cache directory reached through a link is walked like any other: this one
            # holds the whole system tree, which takes far longer to walk than to close.
            desk.cache_dir.parent.mkdir(parents=True, exist_ok=True)
            os.symlink("/usr", desk.cache_dir)
            app = desk.launch("/korvalun/e2e/storage/slow.html")
            app.window()
            desk.report("started")
            time.sleep(0.5)
            self.assertEqual(desk.reports("finished"), [], "the walks ended before the close")
            began = time.monotonic()
            status = app.close()
            self.assertEqual(status, 0)
            self.assertLess(time.monotonic() - began, 5)


if __name__ == "__main__":
    harness.main()
