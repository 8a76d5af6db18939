"""A public computer keeps nothing of a session: with it chosen, a signed-in page's cookie,
local storage and database, its zoom level and the window's size leave nothing on disk but the program's own preferences, and the next start finds nothing;
after the chosen time without input a notice comes, a key press keeps the session, and
without one the session is forgotten without a question and the page starts afresh.
Choosing it in Preferences forgets this device at once."""

import json
import os
import time
import unittest

import harness
# The module, not its names: its test classes must not run a second time from here.
import test_lock

PAGE = "/korvalun/e2e/public-computer.html"
PUBLIC = '{"keep":"nothing","forget_after":"5","lock_after":"never"}'
IDLE_SECONDS = "8"
NOTICE = "KorvaLUN: the session will be forgotten in"
KEPT = "KorvaLUN: the session is kept: there was input"
FORGOTTEN = "KorvaLUN: the session is forgotten after a time without input"

HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>Public</title><script src="/standin.js"></script>
</head><body style="margin:0">
<script>
async function state() {
  const databases = await indexedDB.databases();
  return {cookie: document.cookie, diary: localStorage.getItem("diary"),
          databases: databases.map(function (d) { return d.name; }), width: innerWidth};
}
(async function () {
  await standin.report("fresh", await state());
  document.cookie = "session=visitor; max-age=2592000; secure";
  localStorage.setItem("diary", "a visitor's notes");
  await new Promise(function (resolve, reject) {
    const open = indexedDB.open("results", 1);
    open.onupgradeneeded = function () { open.result.createObjectStore("checks"); };
    open.onsuccess = function () {
      const tx = open.result.transaction("checks", "readwrite");
      tx.objectStore("checks").put({sample: "pill", photo: "x".repeat(1 << 20)}, 1);
      tx.oncomplete = function () { open.result.close(); resolve(); };
      tx.onerror = reject;
    };
    open.onerror = reject;
  });
  await standin.report("written", await state());
})();
</script></body></html>
"""


def kept_files(folder):
    """The files below folder that hold anything, relative to it."""
    found = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if os.path.getsize(path) > 0:
                found.append(os.path.relpath(path, folder))
    return sorted(found)


class PublicComputerTest(unittest.TestCase):
    def test_nothing_of_a_session_is_kept(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            desk.data_dir.mkdir(parents=True, exist_ok=True)
            choices = desk.data_dir / "preferences.json"
            choices.write_text(PUBLIC)
            env = desk.env()
            env["KORVALUN_TEST_FORGET_AFTER_SECONDS"] = IDLE_SECONDS
            app = desk.launch(PAGE, env=env)
            wid = app.window()
            written = desk.report("written")
            self.assertEqual(written["cookie"], "session=visitor")
            desk.key(wid, "ctrl+plus")
            time.sleep(1)  # for a write that would come
            with self.subTest("nothing of the session on disk while it runs"):
                self.assertEqual(kept_files(desk.data_dir), ["preferences.json"])

            with self.subTest("a notice before the time, and input keeps the session"):
                harness.wait_until(lambda: NOTICE in app.stderr(), 20, what="the notice")
                desk.key(wid, "shift")
                harness.wait_until(lambda: KEPT in app.stderr(), 10, what="the session kept")
                self.assertNotIn(FORGOTTEN, app.stderr())
            with self.subTest("without input it is forgotten, without a question"):
                harness.wait_until(lambda: FORGOTTEN in app.stderr(), 30,
                                   what="the session forgotten")
                after = desk.report("fresh", index=1)
                self.assertEqual((after["cookie"], after["diary"], after["databases"]),
                                 ("", None, []))
                self.assertEqual(after["width"], desk.report("fresh")["width"], "zoom 100 %")
            self.assertEqual(app.close(), 0)

            with self.subTest("after the window closed only the preferences are on disk"):
                self.assertEqual(kept_files(desk.data_dir), ["preferences.json"])
                self.assertEqual(choices.read_text(), PUBLIC)
            with self.subTest("and the next start finds nothing"):
                again = desk.launch(PAGE, name="again")
                again.window()
                fresh = desk.report("fresh", index=2)
                self.assertEqual((fresh["cookie"], fresh["diary"], fresh["databases"]),
                                 ("", None, []))
                self.assertEqual(again.close(), 0)

    def test_choosing_it_forgets_this_device_at_once(self):
        with harness.Desktop(pages={PAGE: HTML}) as desk:
            app = desk.launch(PAGE)
            app.window()
            self.assertEqual(desk.report("written")["cookie"], "session=visitor")
            self.assertTrue((desk.data_dir / "cookies").stat().st_size > 0)
            test_lock.open_preferences(desk)
            dialog = desk.wait_window(test_lock.PREFERENCES)
            desk.key(dialog, "alt+p")
            after = desk.report("fresh", index=1)
            with self.subTest("the session is forgotten without a question"):
                self.assertEqual((after["cookie"], after["diary"], after["databases"]),
                                 ("", None, []))
                self.assertEqual(desk.windows_named("Forget this device"), [])
            with self.subTest("and the new one keeps nothing"):
                desk.report("written", index=1)
                time.sleep(1)
                self.assertEqual(kept_files(desk.data_dir), ["preferences.json"])
                self.assertEqual(json.loads((desk.data_dir / "preferences.json").read_text())
                                 ["keep"], "nothing")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
