"""Whatever is found where the program keeps its answers to permission requests, it starts
normally: a damaged permissions.json (wrong types, nulls, nothing, binary bytes, a huge file, a
link to an endless device, a FIFO nobody writes to, a folder) counts as no answers and is kept
aside as permissions.json.damaged for the user; the window comes up, the page loads, and
closing ends with status 0. A sound file keeps working: a remembered answer still applies,
answers kept for other origins are dropped, and a new answer is written back."""

import json
import os
import shutil
import time
import unittest

import harness

PAGE = "/korvalun/e2e/state-files.html"
DIALOG = "Permission request"
OTHER = "https://other.example"

# The page tells what it sees of the remembered notification answer, then (on the driver's
# signal) asks for the location, which brings up the dialog.
STATE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>State files</title>
<script src="/standin.js"></script></head><body><script>
(async function () {
  const query = (await navigator.permissions.query({name: "notifications"})).state;
  const run = new URLSearchParams(location.search).get("run") || "";
  await standin.report("loaded" + run, {permission: Notification.permission, query: query});
  if (await standin.waitSignal("locate") === "ask") {
    navigator.geolocation.getCurrentPosition(function () { standin.report("located", "allowed"); },
                                             function (e) { standin.report("located", e.code); });
  }
})();
</script></body></html>
"""


def write(text):
    def make(path):
        path.write_bytes(text if isinstance(text, bytes) else text.encode())
    return make


def answers(notifications):
    return json.dumps({"version": 1, "origins": {harness.ORIGIN: {"notifications": notifications}}})


# What each case puts where permissions.json goes.
DAMAGED = [
    ("a version that is text", write('{"version":"1"}')),
    ("a version that is null", write('{"version":null}')),
    ("origins that are null", write('{"version":1,"origins":null}')),
    ("an answer that is not text", write(
        '{"version":1,"origins":{"%s":{"notifications":true}}}' % harness.ORIGIN)),
    ("an answer that is null", write(
        '{"version":1,"origins":{"%s":{"notifications":null}}}' % harness.ORIGIN)),
    ("an empty file", write("")),
    ("binary bytes", write(bytes(range(256)) * 16)),
    ("8 MiB of valid answers", write(
        '{"version":1,"origins":{%s"%s":{"notifications":"granted"}}}' % (
            "".join('"https://junk%07d.example":{"notifications":"granted"},' % i
                    for i in range(8 * 1024 * 1024 // 56)), harness.ORIGIN))),
    ("a link to /dev/zero", lambda path: path.symlink_to("/dev/zero")),
    ("a FIFO", lambda path: os.mkfifo(path, 0o600)),
    ("a folder", lambda path: (path.mkdir(), (path / "inside").write_text("kept"))),
]


def close(app):
    """The exit status of a closed window, or of a program that ended or hung on its own
    (None), which is then stopped."""
    try:
        return app.close() if app.running() else app.wait(1)
    except harness.Failure:
        return None
    finally:
        app.stop()


def fresh(data_dir):
    shutil.rmtree(data_dir, ignore_errors=True)
    data_dir.mkdir(mode=0o700, parents=True)


class StateFilesTest(unittest.TestCase):
    def test_damaged_files_never_stop_a_start(self):
        with harness.Desktop(pages={PAGE: STATE_PAGE}) as desk:
            stored = desk.data_dir / "permissions.json"
            aside = desk.data_dir / "permissions.json.damaged"
            for run, (what, make) in enumerate(DAMAGED):
                with self.subTest(what):
                    fresh(desk.data_dir)
                    make(stored)
                    app = desk.launch(PAGE + "?run=%d" % run, name="run%d" % run)
                    try:
                        app.window()
                        loaded = desk.report("loaded%d" % run)
                        self.assertEqual(loaded, {"permission": "default", "query": "prompt"},
                                         "a damaged file grants nothing")
                    finally:
                        status = close(app)
                    self.assertEqual(status, 0)
                    self.assertIn("it is kept as permissions.json.damaged", app.stderr(),
                                  "the user is told where it went")
                    self.assertTrue(os.path.lexists(aside), "kept aside for the user")
                    self.assertFalse(os.path.lexists(stored), "the next start begins afresh")
                    if os.path.isdir(aside):
                        self.assertEqual((aside / "inside").read_text(), "kept")

    def test_every_state_file_set_aside_says_so_the_same_way(self):
        names = ["permissions.json", "preferences.json", "window-state.json", "zoom.json"]
        with harness.Desktop(pages={PAGE: STATE_PAGE}) as desk:
            fresh(desk.data_dir)
            for name in names:
                (desk.data_dir / name).mkdir()
                (desk.data_dir / name / "inside").write_text("kept")
            app = desk.launch(PAGE)
            app.window()
            desk.report("loaded")
            self.assertEqual(close(app), 0)
            for name in names:
                with self.subTest(name):
                    said = [line for line in app.stderr().splitlines() if line.startswith(
                        "KorvaLUN: %s in the data folder could not be used (" % name)]
                    self.assertEqual(len(said), 1, app.stderr())
                    self.assertIn("; it is kept as %s.damaged and " % name, said[0])
                    self.assertEqual((desk.data_dir / (name + ".damaged") / "inside").read_text(),
                                     "kept")

    def test_a_sound_file_keeps_working(self):
        with harness.Desktop(pages={PAGE: STATE_PAGE}) as desk:
            stored = desk.data_dir / "permissions.json"
            fresh(desk.data_dir)
            stored.write_text(json.dumps({"version": 1, "origins": {
                harness.ORIGIN: {"notifications": "granted"},
                OTHER: {"notifications": "granted", "geolocation": "granted"}}}))
            os.chmod(stored, 0o600)
            app = desk.launch(PAGE)
            wid = app.window()
            self.assertEqual(desk.report("loaded"), {"permission": "granted", "query": "granted"})
            desk.signal("locate", "ask")
            dialog = desk.wait_window(DIALOG)
            time.sleep(harness.PERMISSION_ARMED)
            desk.keys(dialog, "alt+d")  # "Deny"
            self.assertEqual(desk.report("located"), 1, "PERMISSION_DENIED")
            self.assertEqual(app.close(), 0)
            self.assertTrue(wid)

            self.assertFalse(os.path.lexists(desk.data_dir / "permissions.json.damaged"))
            self.assertEqual(json.loads(stored.read_text()), {"version": 1, "origins": {
                harness.ORIGIN: {"notifications": "granted", "geolocation": "denied"}}},
                "the new answer is kept; another origin's answers are not")
            self.assertEqual(os.stat(stored).st_mode & 0o077, 0)


if __name__ == "__main__":
    harness.main()
