"""Permission requests are the user's to answer: a frame of another origin is denied without
a question; the hosted page's notification request opens a dialog that names the feature and
the host, the user's answer (given with the keyboard) is kept in the data folder and holds
after a restart, without asking again; the standard permission query reports the state; an
allowed notification goes to the desktop's notification service with the program's name and
icon, and clicking it brings the window to the front."""

import json
import os
import time
import unittest

import harness

FIRST = "/korvalun/e2e/permissions.html"
AGAIN = "/korvalun/e2e/permissions-again.html"
DIALOG = "Permission request"

FRAME_PAGE_PATH = "/korvalun/e2e/permissions-frame.html"
# A sandboxed frame (scripts, but not its own origin) has an opaque origin, wherever its
# document came from: a foreign frame on a page of the hosted origin. It asks for
# notifications when the user clicks it (the engine asks only on a click) and tells the page
# what it got.
FRAME_PAGE = """<!doctype html><body style="margin:0">
<button id="ask" style="width:300px;height:100px">Remind me (frame)</button><script>
ask.onclick = function () {
  Notification.requestPermission().then(function (r) { parent.postMessage({result: r}, "*"); });
};
parent.postMessage("ready", "*");
</script></body>"""

COMMON = """<!doctype html>
<html><head><meta charset="utf-8"><title>Permissions</title>
<script src="/standin.js"></script></head><body style="margin:0">
<button id="ask" style="position:absolute;left:0;top:0;width:300px;height:50px">Remind me</button>
<script>
async function state(name) { return (await navigator.permissions.query({name: name})).state; }
function locate() {
  return new Promise(function (resolve) {
    navigator.geolocation.getCurrentPosition(function () { resolve("allowed"); },
                                             function (e) { resolve(e.code); });
  });
}
// The frame sits below the page's own button, at 0,60 in the window.
function frameAnswer() {
  return new Promise(function (resolve) {
    window.addEventListener("message", function listen(e) {
      if (e.data === "ready") { standin.report("frame-ready", true); return; }
      window.removeEventListener("message", listen);
      resolve(e.data);
    });
    const frame = document.createElement("iframe");
    frame.setAttribute("sandbox", "allow-scripts");
    frame.style.cssText = "position:absolute;left:0;top:60px;width:300px;height:100px;border:0";
    frame.src = "%s";
    document.body.appendChild(frame);
  });
}
function clicked() {
  return new Promise(function (resolve) { ask.onclick = resolve; });
}
</script>
""" % FRAME_PAGE_PATH

FIRST_PAGE = COMMON + """<script>
// Listening for the click before telling the driver anything, so its click cannot come first.
const click = clicked();
(async function () {
  await standin.report("before", {query: await state("notifications"),
                                  permission: Notification.permission});
  await standin.report("frame", await frameAnswer());
  await click;
  const result = await Notification.requestPermission();
  await standin.report("asked", {result: result, query: await state("notifications"),
                                 permission: Notification.permission});
  const reminder = new Notification("Reminder", {body: "Time for a glass of water"});
  reminder.onclick = function () { standin.report("clicked", true); };
  await standin.report("location", await locate());
})();
</script></body></html>
"""

AGAIN_PAGE = COMMON + """<script>
const click = clicked();
(async function () {
  await standin.report("again", {
    permission: Notification.permission,
    query: await state("notifications"),
    location_query: await state("geolocation"),
    location: await locate(),
  });
  await click;
  await standin.report("asked", await Notification.requestPermission());
  await standin.report("frame", await frameAnswer());
})();
</script></body></html>
"""


class PermissionsTest(unittest.TestCase):
    def test_ask_remember_and_deny_foreign_frames(self):
        with harness.Desktop(pages={FIRST: FIRST_PAGE, AGAIN: AGAIN_PAGE,
                                            FRAME_PAGE_PATH: FRAME_PAGE}) as desk:
            desk.start_notification_service()
            app = desk.launch(FIRST)
            wid = app.window()
            self.assertEqual(desk.report("before"),
                             {"query": "prompt", "permission": "default"})
            with self.subTest("a foreign frame is denied without a question"):
                desk.report("frame-ready")
                desk.click_page(wid, 150, 110)
                self.assertEqual(desk.report("frame"), {"result": "denied"})
                self.assertEqual(desk.windows_named(DIALOG), [])

            desk.click_page(wid, 150, 25)
            dialog = desk.wait_window(DIALOG)
            time.sleep(harness.PERMISSION_ARMED)
            desk.keys(dialog, "alt+a")  # "Allow"
            self.assertEqual(desk.report("asked"), {"result": "granted", "query": "granted",
                                                    "permission": "granted"})

            dialog = desk.wait_window(DIALOG)
            time.sleep(harness.PERMISSION_ARMED)
            desk.keys(dialog, "alt+d")  # "Deny"
            self.assertEqual(desk.report("location"), 1, "PERMISSION_DENIED")

            with self.subTest("the notification goes to the desktop's service"):
                shown = harness.wait_until(desk.notifications, 30, what="the notification")
                self.assertEqual(len(shown), 1)
                note = shown[0]
                self.assertEqual((note["app_name"], note["app_icon"], note["desktop_entry"]),
                                 ("KorvaLUN", harness.APP_ID, harness.APP_ID))
                self.assertEqual((note["summary"], note["body"]),
                                 ("Reminder", "Time for a glass of water"))
                self.assertIn("default", note["actions"])
            with self.subTest("clicking it brings the window to the front"):
                desk.focus_root()
                harness.wait_until(lambda: desk.focused() != wid, 10, what="the focus away")
                desk.click_notification(note["id"])
                desk.report("clicked")
                harness.wait_until(lambda: desk.focused() == wid, 30,
                                   what="the window to take the focus")
            self.assertEqual(app.close(), 0)

            stored = desk.data_dir / "permissions.json"
            with self.subTest("kept in the data folder, for the user alone"):
                answers = json.loads(stored.read_text())
                self.assertEqual(answers["origins"][harness.ORIGIN],
                                 {"notifications": "granted", "geolocation": "denied"})
                self.assertEqual(os.stat(stored).st_mode & 0o077, 0)

            app = desk.launch(AGAIN, name="again")
            wid = app.window()
            again = desk.report("again")
            # The engine shows a page a remembered refusal of the location as "prompt" (so
            # that pages cannot tell a refusal from a question not yet asked); the request
            # itself is refused without a question.
            self.assertIn(again.pop("location_query"), ("denied", "prompt"))
            self.assertEqual(again, {"permission": "granted", "query": "granted", "location": 1})
            desk.click_page(wid, 150, 25)
            self.assertEqual(desk.report("asked", index=1), "granted")
            desk.report("frame-ready", index=1)
            desk.click_page(wid, 150, 110)
            self.assertEqual(desk.report("frame", index=1), {"result": "denied"},
                             "granted to the hosted origin, still denied to a foreign frame")
            self.assertEqual(desk.windows_named(DIALOG), [], "nothing was asked again")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
