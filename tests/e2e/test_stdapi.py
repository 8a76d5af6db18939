"""The shell's standard API from a real page: an event round trip, an image made from bytes
and read back, images from files inside and outside the application's directories, the
window queries, a pop-up menu that a real click opens and another activates, the maximise
toggle seen on the X window, and arguments of the wrong type answered with errors while the
program goes on.
One program start; the page walks through the steps and waits for the driver in between."""

import json
import struct
import time
import unittest
import zlib

import harness


def png(width, height, rgba):
    """A straight RGBA PNG of the given pixels."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PIXELS = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6]  # 2 x 2
MENU_AT = (40, 40)
BUTTON_AT = (600, 600)

PAGE = r"""<!doctype html>
<html><head><meta charset="utf-8"><title>Standard API</title>
<script src="/standin.js"></script></head><body><script>
function settled(promise) {
  return Promise.resolve(promise).then(
    function (v) { return { resolved: v }; },
    function (e) { return { rejected: e, rejectedType: e === null ? "null" : typeof e }; });
}
function until(check, ms) {
  return new Promise(function (done) {
    const end = Date.now() + ms;
    (function poll() { if (check() || Date.now() > end) done(); else setTimeout(poll, 50); })();
  });
}
(async function () {
  const shell = window.__KORVALUN__;
  const r = {};

  const heard = [];
  const id = await shell.event.listen("e2e:ping", function (e) { heard.push(e); });
  await shell.event.emit("e2e:ping", { n: 1 });
  await shell.event.emit_to("main", "e2e:ping", { n: 2 });
  await shell.event.emit_to("elsewhere", "e2e:ping", { n: 3 });
  await until(function () { return heard.length >= 2; }, 5000);
  await shell.event.unlisten(id);
  await shell.event.emit("e2e:ping", { n: 4 });
  await new Promise(function (done) { setTimeout(done, 300); });
  r.heard = heard;
  r.raiseShellEvent = await settled(shell.event.emit("menu.activated", {}));

  const image = await shell.image.from_bytes({ bytes: new Uint8Array(%(png)s) });
  r.imageSize = await shell.image.size({ image: image });
  r.imagePixels = await shell.image.rgba({ image: image });
  r.closeImage = await settled(shell.resource.close({ rid: image }));
  r.closedAgain = await settled(shell.image.size({ image: image }));
  r.insideFile = await settled(shell.image.from_path({ path: %(inside)s })
      .then(function (i) { return shell.image.size({ image: i }); }));
  r.outsideFile = await settled(shell.image.from_path({ path: %(outside)s }));
  r.escapingFile = await settled(shell.image.from_path({ path: %(escaping)s }));

  r.innerSize = await settled(shell.window.inner_size());
  r.title = await settled(shell.window.title());
  r.maximizedBefore = await settled(shell.window.is_maximized());
  r.mobile = await settled(shell.window.activity_name());
  r.monitors = await settled(shell.window.available_monitors());
  r.appDir = await settled(shell.path.directory({ kind: "app_data" }));

  r.wrong = {
    rgba: await settled(shell.image.from_rgba({ width: "2", height: 2, rgba: [] })),
    bytes: await settled(shell.image.from_bytes({ bytes: "not bytes" })),
    window: await settled(shell.window.inner_size({ window: 5 })),
    menu: await settled(shell.menu.append({ menu: "a", item: {} })),
    paths: await settled(shell.path.join({ paths: 7 })),
    notObject: await settled(shell.invoke("path.normalize", "/a")),
    listen: await settled(shell.invoke("event.listen", { event: 3, handler: "x" })),
    huge: await settled(shell.image.from_rgba({ width: 1e9, height: 1e9, rgba: [] })),
  };
  r.nameAfter = await settled(shell.app.name());
  await standin.report("basics", r);

  const activated = [];
  await shell.app.listen("menu.activated", function (e) { activated.push(e); });
  const menu = await shell.menu.new();
  const item = await shell.menu.new_item({ text: "Pick me, a long enough item", id: "pick" });
  await shell.menu.append({ menu: menu, item: item });
  // A menu pops up only at the user's own press: the driver clicks this button for real.
  r.popup = await new Promise(function (done) {
    const button = document.createElement("button");
    button.textContent = "menu";
    button.style.cssText = "position: fixed; left: %(bx)dpx; top: %(by)dpx; width: 200px; height: 40px";
    button.onclick = function () {
      done(settled(shell.menu.popup({ menu: menu, x: %(mx)d, y: %(my)d })));
    };
    document.body.appendChild(button);
    standin.report("popupButton", true);
  });
  await standin.report("popup", r.popup);
  await until(function () { return activated.length > 0; }, 20000);
  await standin.report("activated", activated);

  await standin.waitSignal("maximize");
  const toggled = await settled(shell.window.toggle_maximize());
  await standin.settle();
  await standin.report("maximized", { toggled: toggled,
                                      state: await settled(shell.window.is_maximized()) });
  await standin.waitSignal("restore");
  await shell.window.toggle_maximize();
  await standin.report("restored", await settled(shell.window.is_maximized()));
})();
</script></body></html>
"""


class StdApiTest(unittest.TestCase):
    def test_standard_api(self):
        with harness.Desktop() as desk:
            image = png(2, 2, PIXELS)
            inside = desk.data_dir / "e2e-inside.png"
            inside.parent.mkdir(parents=True, exist_ok=True)
            inside.write_bytes(image)
            # Beside the application's own directory, in the user's data folder.
            outside = desk.data_dir.parent / "outside.png"
            outside.write_bytes(image)
            escaping = str(desk.data_dir) + "/../" + outside.name
            quote = lambda s: json.dumps(str(s))  # noqa: E731
            desk.page("/korvalun/e2e/stdapi.html", PAGE % {
                "png": list(image), "inside": quote(inside), "outside": quote(outside),
                "escaping": quote(escaping), "mx": MENU_AT[0], "my": MENU_AT[1],
                "bx": BUTTON_AT[0], "by": BUTTON_AT[1]})
            app = desk.launch("/korvalun/e2e/stdapi.html")
            wid = app.window()
            r = desk.report("basics")

            with self.subTest("event round trip"):
                self.assertEqual([e["payload"] for e in r["heard"]], [{"n": 1}, {"n": 2}])
                self.assertEqual({e["event"] for e in r["heard"]}, {"e2e:ping"})
                self.assertEqual(r["raiseShellEvent"]["rejectedType"], "string")
            with self.subTest("image from bytes read back"):
                self.assertEqual(r["imageSize"], {"width": 2, "height": 2})
                self.assertEqual(r["imagePixels"], PIXELS)
                self.assertEqual(r["closeImage"], {"resolved": None})
                self.assertIn("unknown resource id", r["closedAgain"]["rejected"])
            with self.subTest("image files"):
                self.assertEqual(r["insideFile"], {"resolved": {"width": 2, "height": 2}})
                for key in ("outsideFile", "escapingFile"):
                    self.assertEqual(r[key]["rejectedType"], "string", key)
                    self.assertIn("outside the application's data and cache directories",
                                  r[key]["rejected"])
            with self.subTest("window queries"):
                self.assertEqual(r["innerSize"], {"resolved": {"width": 1280, "height": 860}})
                self.assertEqual(r["title"], {"resolved": "KorvaLUN"})
                self.assertEqual(r["maximizedBefore"], {"resolved": False})
                self.assertIn("not supported on this platform", r["mobile"]["rejected"])
                self.assertGreaterEqual(len(r["monitors"]["resolved"]), 1)
                self.assertEqual(r["appDir"], {"resolved": str(desk.data_dir)})
            with self.subTest("wrong arguments"):
                for key, outcome in r["wrong"].items():
                    self.assertEqual(outcome.get("rejectedType"), "string", key)
                self.assertEqual(r["nameAfter"], {"resolved": "KorvaLUN"})
                self.assertTrue(app.running())

            with self.subTest("pop-up menu"):
                desk.report("popupButton")
                desk.click_page(wid, BUTTON_AT[0] + 100, BUTTON_AT[1] + 20)
                self.assertEqual(desk.report("popup"), {"resolved": None})
                time.sleep(1.0)  # the menu maps and takes the pointer
                desk.click_page(wid, MENU_AT[0] + 40, MENU_AT[1] + 10)
                activated = desk.report("activated")
                self.assertEqual(len(activated), 1)
                self.assertEqual(activated[0]["event"], "menu.activated")
                self.assertEqual(activated[0]["payload"]["id"], "pick")

            with self.subTest("maximise toggle"):
                before = desk.geometry(wid)
                desk.signal("maximize")
                m = desk.report("maximized")
                self.assertEqual(m, {"toggled": {"resolved": None}, "state": {"resolved": True}})
                width, height = desk.screen_size()
                harness.wait_until(lambda: desk.geometry(wid)["width"] == width
                                   and desk.geometry(wid)["height"] == height, 10,
                                   what="the window to fill the screen")
                desk.signal("restore")
                self.assertEqual(desk.report("restored"), {"resolved": False})
                harness.wait_until(lambda: (desk.geometry(wid)["width"],
                                            desk.geometry(wid)["height"])
                                   == (before["width"], before["height"]), 10,
                                   what="the window to return to its size")

            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
