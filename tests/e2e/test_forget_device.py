"""Forget this device: the application's `forget` action always asks first, and the question's
default (Enter) keeps everything; after the user confirms, the start page loads fresh and
signed out: the page finds no cookie, local storage or IndexedDB, permissions are asked again,
the storage report is back at a fresh profile's figures, the program's own files (permission
answers, zoom, window state, the cache folder) are gone and the window's state is not written
back at close, while a file in the download folder is untouched."""

import os
import time
import unittest

import harness

FIRST = "/korvalun/e2e/forget.html"
AFTER = "/korvalun/e2e/forgotten.html"
QUESTION = "Forget this device"
PERMISSION = "Permission request"

COMMON = """<!doctype html>
<html><head><meta charset="utf-8"><title>Forget</title><script src="/standin.js"></script>
</head><body style="margin:0">
<button id="ask" style="position:absolute;left:0;top:0;width:300px;height:80px">Remind me</button>
<script>
async function state() {
  const query = await navigator.permissions.query({name: "notifications"});
  const databases = await indexedDB.databases();
  return {width: innerWidth, cookie: document.cookie, diary: localStorage.getItem("diary"),
          databases: databases.map(function (d) { return d.name; }).sort(),
          permission: Notification.permission, query: query.state,
          storage: await window.klNativeStorage.status()};
}
function clicked() { return new Promise(function (resolve) { ask.onclick = resolve; }); }
</script>
"""

# What a signed-in service keeps: a session cookie, a diary in local storage and drug-checking
# results in a database; notifications allowed.
FIRST_PAGE = COMMON + """<script>
const click = clicked();
(async function () {
  await standin.report("fresh", await state());
  document.cookie = "session=e2e-secret; max-age=2592000; secure";
  localStorage.setItem("diary", "kept on this computer");
  await new Promise(function (resolve, reject) {
    const open = indexedDB.open("results", 1);
    open.onupgradeneeded = function () { open.result.createObjectStore("checks"); };
    open.onsuccess = function () {
      const tx = open.result.transaction("checks", "readwrite");
      // Results with their photos: far more than anything the engine keeps for itself.
      tx.objectStore("checks").put({sample: "pill", found: "MDMA", photo: "x".repeat(1 << 20)}, 1);
      tx.oncomplete = function () { open.result.close(); resolve(); };
      tx.onerror = reject;
    };
    open.onerror = reject;
  });
  await click;
  await Notification.requestPermission();
  await standin.report("written", await state());
  for (let i = 0; ; i++) {
    await standin.waitSignal("check" + i);
    await standin.report("check", await state());
  }
})();
</script></body></html>
"""

AFTER_PAGE = COMMON + """<script>
const click = clicked();
(async function () {
  await standin.report("after", await state());
  await click;
  await standin.report("asked-again", await Notification.requestPermission());
})();
</script></body></html>
"""

# Bytes a fresh profile's folders may differ by from one a session has used and forgotten: the
# engine's own bookkeeping (the empty tables of its resource throttling, with their journal),
# never a page's data, of which this page keeps more than a megabyte.
SLACK = 192 * 1024


def total(storage):
    return storage["appDataBytes"] + storage["appCacheBytes"]


def tree(folder):
    """The names below folder, relative to it."""
    found = set()
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


class ForgetDeviceTest(unittest.TestCase):
    def test_asks_then_leaves_nothing_of_the_service(self):
        with harness.Desktop(pages={FIRST: FIRST_PAGE, AFTER: AFTER_PAGE}) as desk:
            downloads = desk.homes["HOME"] / "Downloads"
            downloads.mkdir()
            kept = downloads / "results.csv"
            kept.write_text("date,sample,found\n2026-12-01,pill,MDMA\n")
            kept_stat = kept.stat()

            # A fresh profile of its own, showing the page that follows the forgetting: the
            # figures to come back to.
            env = desk.env()
            env["XDG_DATA_HOME"] = str(desk.root / "reference-data")
            env["XDG_CACHE_HOME"] = str(desk.root / "reference-cache")
            reference = desk.launch(AFTER, env=env, name="reference")
            reference.window()
            fresh_profile = desk.report("after")["storage"]
            self.assertEqual(reference.close(), 0)

            # The lock's record, as an earlier run's unlock left it, goes with the rest.
            desk.data_dir.mkdir(parents=True, exist_ok=True)
            (desk.data_dir / "lock.json").write_text('{"locked":false}\n')
            app = desk.launch(FIRST)
            wid = app.window()
            fresh = desk.report("fresh")
            self.assertEqual((fresh["cookie"], fresh["diary"], fresh["databases"]), ("", None, []))
            desk.click(wid, 150, 40)
            dialog = desk.wait_window(PERMISSION)
            time.sleep(harness.PERMISSION_ARMED)  # its buttons wait a moment
            desk.keys(dialog, "alt+a")
            written = desk.report("written")
            self.assertEqual((written["cookie"], written["diary"], written["databases"],
                              written["permission"]),
                             ("session=e2e-secret", "kept on this computer", ["results"],
                              "granted"))
            harness.wait_until(lambda: desk.windows_named(PERMISSION) == [], 10,
                               what="the permission question gone")
            desk.key(wid, "ctrl+plus")
            harness.wait_until(lambda: (desk.data_dir / "zoom.json").exists(), 10,
                               what="the zoom level kept")
            self.assertTrue((desk.data_dir / "permissions.json").exists())

            with self.subTest("Enter in the question keeps everything"):
                desk.activate("forget")
                desk.keys(desk.wait_window(QUESTION), "Return")
                harness.wait_until(lambda: desk.windows_named(QUESTION) == [], 10,
                                   what="the question gone")
                desk.signal("check0")
                check = desk.report("check")
                for key in ("cookie", "diary", "databases", "permission"):
                    self.assertEqual(check[key], written[key], key)
                self.assertLess(check["width"], written["width"], "zoomed in")
                self.assertTrue((desk.data_dir / "permissions.json").exists())
                self.assertTrue((desk.data_dir / "zoom.json").exists())

            # The fresh start goes wherever /korvalun leads.
            desk.set_start(AFTER)
            desk.activate("forget")
            desk.keys(desk.wait_window(QUESTION), "alt+f")
            after = desk.report("after", index=1)
            with self.subTest("the page finds nothing of the signed-in session"):
                self.assertEqual((after["cookie"], after["diary"], after["databases"]),
                                 ("", None, []))
                self.assertEqual((after["permission"], after["query"]), ("default", "prompt"))
                self.assertEqual(after["width"], fresh["width"], "the zoom level is 100 %")
            with self.subTest("the storage report is back at a fresh profile's figures"):
                for key in ("cacheStorageBytes", "indexedDBBytes", "localStorageBytes",
                            "otherWebDataBytes"):
                    self.assertEqual(after["storage"]["storageBreakdown"][key],
                                     fresh_profile["storageBreakdown"][key], key)
                self.assertGreater(total(written["storage"]), total(fresh_profile) + (1 << 20))
                self.assertLessEqual(total(after["storage"]), total(fresh_profile) + SLACK,
                                     (fresh_profile, after["storage"]))
            with self.subTest("the program's own files are gone"):
                left = {p for p in tree(desk.data_dir)
                        if p.split(".")[0] in ("permissions", "zoom", "window-state", "preferences",
                                                "lock")}
                self.assertEqual(left, set())
            with self.subTest("the download folder is untouched"):
                self.assertEqual(tree(downloads), {"results.csv"})
                self.assertEqual((kept.read_text(), kept.stat().st_mtime_ns),
                                 ("date,sample,found\n2026-12-01,pill,MDMA\n",
                                  kept_stat.st_mtime_ns))
            with self.subTest("permissions are asked again"):
                desk.click(wid, 150, 40)
                dialog = desk.wait_window(PERMISSION)
                time.sleep(harness.PERMISSION_ARMED)  # its buttons wait a moment
                desk.keys(dialog, "alt+d")
                self.assertEqual(desk.report("asked-again"), "denied")
            self.assertEqual(app.close(), 0)
            self.assertFalse((desk.data_dir / "window-state.json").exists(),
                             "the window's state was written back at close")


if __name__ == "__main__":
    harness.main()
