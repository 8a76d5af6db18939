"""The permission dialog cannot be worked by the page or by a hurried user: 40 frames asking
for the location get one dialog whose answer reaches them all; a page that asks on mousedown
under the pointer, where Allow appears, gets nothing from a double click (the dialog opens
clear of the pointer and its buttons wait a moment); and the window closes while a dialog is
open, by the close button, Ctrl+W in the dialog and Ctrl+Q in the window."""

import json
import time
import unittest

import harness
import desktop  # noqa: E402  (harness puts the stand-in's folder on the path)

DIALOG = "Permission request"

TRAP = "/korvalun/e2e/permission-trap.html"
# One button over the whole window asks on mousedown: wherever the pointer is, a press asks.
TRAP_PAGE = """<!doctype html><html><head><script src="/standin.js"></script></head>
<body style="margin:0"><button id="b" style="position:fixed;inset:0;width:100%;height:100%">
Continue</button><script>
b.onmousedown = function () {
  Notification.requestPermission().then(function (r) { standin.report("answer", r); });
};
standin.report("ready", Notification.permission);
</script></body></html>"""

FRAMES = "/korvalun/e2e/permission-frames.html"
FRAME = "/korvalun/e2e/permission-frame.html"
FRAME_PAGE = """<!doctype html><script>
parent.postMessage("asking", "*");
navigator.geolocation.getCurrentPosition(function () { parent.postMessage("allowed", "*"); },
                                         function (e) { parent.postMessage(e.code, "*"); });
</script>"""
FRAMES_PAGE = """<!doctype html><html><head><script src="/standin.js"></script></head>
<body style="margin:0"><button id="ask" style="width:200px;height:50px">Remind me</button><script>
const codes = [];
window.addEventListener("message", function (e) {
  if (e.data === "asking") { return standin.report("asking", true); }
  codes.push(e.data);
  if (codes.length === 40) { standin.report("codes", codes); }
});
for (let i = 0; i < 40; i++) {
  const frame = document.createElement("iframe");
  frame.style.cssText = "width:20px;height:20px;border:0";
  frame.src = "%s?" + i;
  document.body.appendChild(frame);
}
ask.onclick = function () { Notification.requestPermission(); };
</script></body></html>""" % FRAME


def pointer(desk):
    """The pointer's place on the screen."""
    _, out = desktop.x_tool(desk.display, "xdotool", "getmouselocation", "--shell")
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(fields["X"]), int(fields["Y"])


def inside(point, rect):
    x, y = point
    return (rect["x"] <= x < rect["x"] + rect["width"]
            and rect["y"] <= y < rect["y"] + rect["height"])


class PermissionDialogsTest(unittest.TestCase):
    def test_forty_frames_one_dialog_and_the_close_button(self):
        with harness.Desktop(pages={FRAMES: FRAMES_PAGE, FRAME: FRAME_PAGE}) as desk:
            app = desk.launch(FRAMES)
            wid = app.window()
            desk.wait_window(DIALOG)
            harness.wait_until(lambda: len(desk.reports("asking")) == 40, 30,
                               what="every frame to ask")
            # The engine hands each frame's request over within moments of the frame asking.
            time.sleep(1)
            dialogs = desk.windows_named(DIALOG)
            self.assertEqual(len(dialogs), 1, "one dialog for the location")
            time.sleep(harness.PERMISSION_ARMED)
            desk.keys(dialogs[0], "alt+d")  # "Deny"
            self.assertEqual(desk.report("codes"), [1] * 40, "every frame got the one answer")
            harness.wait_until(lambda: not desk.windows_named(DIALOG), 10,
                               what="the dialog to go")

            desk.click_page(wid, 100, 25)
            desk.wait_window(DIALOG)
            self.assertEqual(app.close(), 0, "the close button works over an open dialog")

    def test_double_click_under_the_pointer_grants_nothing(self):
        with harness.Desktop(pages={TRAP: TRAP_PAGE}) as desk:
            # Where the dialog shows itself when the pointer is out of its way, and so where
            # its Allow button (the last one, at the bottom right) is. The engine remembers a
            # refusal for the rest of the page's life, so the trap is laid in a second run.
            app = desk.launch(TRAP)
            wid = app.window()
            self.assertEqual(desk.report("ready"), "default")
            window = desk.geometry(wid)
            desk.click_page(wid, 5, 5)
            box = desk.geometry(desk.wait_window(DIALOG))
            allow = (box["x"] + box["width"] - 30 - window["x"],
                     box["y"] + box["height"] - 22 - window["y"])
            desk.keys(wid, "ctrl+q")
            self.assertEqual(app.wait(), 0, "Ctrl+Q in the window quits over an open dialog")

            app = desk.launch(TRAP, name="trap")
            wid = app.window()
            desk.report("ready", index=1)
            # A double click at that place: the first press asks, the second lands where the
            # dialog opened; and one more press once the dialog is surely there.
            desktop.x_tool(desk.display, "xdotool", "mousemove", "--window", str(wid),
                           str(allow[0]), str(allow[1]), "click", "--repeat", "2",
                           "--delay", "80", "1")
            dialog = desk.wait_window(DIALOG)
            desk.click(wid, *allow)
            time.sleep(harness.PERMISSION_ARMED)
            with self.subTest("the dialog is not under the pointer"):
                self.assertFalse(inside(pointer(desk), desk.geometry(dialog)))
            with self.subTest("nothing was granted"):
                self.assertNotIn("granted", desk.reports("answer"))
                self.assertEqual(len(desk.windows_named(DIALOG)), 1,
                                 "the later presses joined the open question")
            desk.keys(desk.windows_named(DIALOG)[0], "ctrl+w")
            self.assertEqual(app.wait(), 0, "Ctrl+W in the dialog closes the window")
            stored = desk.data_dir / "permissions.json"
            if stored.exists():
                origins = json.loads(stored.read_text()).get("origins", {})
                self.assertNotIn("notifications", origins.get(harness.ORIGIN, {}))

if __name__ == "__main__":
    harness.main()
