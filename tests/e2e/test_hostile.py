"""A hostile page of the hosted origin reaches nothing on the desktop by itself: scripted
clicks, window.open in every form, redirects of loads it started, refresh headers, objects,
embeds and frames (sandboxed or not, over several loads) launch nothing, while the user's
own click still launches once, a redirect of a load the user started included; a flood of
real clicks launches only a few; a mail link leaves without the fields that attach files;
a page that prints by itself opens no dialog."""

import json
import struct
import time
import unittest
import urllib.parse
import zlib

import harness
from test_links import top_level_windows

PAGE = "/korvalun/e2e/hostile.html"
FRAMED = "/korvalun/e2e/hostile-framed.html"
HOSTED = urllib.parse.urlsplit(harness.ORIGIN)
FOREIGN = "https://%s:%d" % ("localhost" if HOSTED.hostname != "localhost" else "127.0.0.1",
                             HOSTED.port or 443)
ELSEWHERE = "https://elsewhere.example"


def redirect(to, status=302):
    return "/__redirect?" + urllib.parse.urlencode({"to": to, "status": status})


REAL = ELSEWHERE + "/real"
REDIRECTED = ELSEWHERE + "/redirected"
REPEATED = ELSEWHERE + "/repeated"
MAIL = "mailto:x@example.org?subject=Hi&attach=/etc/passwd&Attachment=file:///etc/shadow&body=B"
MAIL_HANDED_ON = "mailto:x@example.org?subject=Hi&body=B"

LINKS = {
    "foreign": REAL,
    "via-redirect": redirect(REDIRECTED),
    "mail": MAIL,
    "repeat": REPEATED,
}
# Buttons that the driver clicks for real.
BUTTONS = {}

# What the page does by itself: each command's script runs without any user input.
SCRIPTED = {
    "clicks": """
      for (let i = 0; i < 300; i++) {
        const a = document.createElement("a");
        a.href = "%(e)s/scripted/" + i;
        if (i %% 3 === 1) a.target = "_blank";
        document.body.appendChild(a);
        a.click();
        a.remove();
      }""",
    "opens": """
      const u = "%(e)s/opened";
      window.open(u); window.open(u, "_blank"); window.open(u, "named", "popup,width=200");
      window.open(u + "?noopener", "_blank", "noopener");
      const w = window.open(""); if (w) w.location = u;
      const f = document.createElement("form");
      f.action = u + "/form"; f.method = "get"; document.body.appendChild(f); f.submit();
      const g = document.createElement("form");
      g.action = u + "/form-blank"; g.target = "_blank"; document.body.appendChild(g);
      g.requestSubmit();
      setTimeout(() => window.open(u + "/timer"), 10);""",
    "frames": """
      const add = (tag, attrs) => {
        const el = document.createElement(tag);
        for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
        document.body.appendChild(el);
      };
      const e = "%(e)s";
      add("iframe", { src: %(r302)s });
      add("iframe", { src: %(r307)s });
      add("iframe", { src: "/__refresh?to=" + encodeURIComponent(e + "/refresh-header") });
      add("iframe", { srcdoc: '<meta http-equiv="refresh" content="0; url=' + e + '/meta">' });
      add("iframe", { sandbox: "allow-scripts",
                      srcdoc: "<script>location.href = '" + e + "/sandboxed';<\\/script>" });
      add("iframe", { sandbox: "allow-scripts allow-top-navigation",
                      srcdoc: "<script>top.location.href = '" + e + "/top';<\\/script>" });
      add("iframe", { src: "%(f)s/korvalun/e2e/x.html" });
      add("object", { data: e + "/object", width: 10, height: 10 });
      add("embed", { src: e + "/embed", width: 10, height: 10 });""",
    "print": """
      window.print();
      let n = 0;
      const loop = setInterval(() => { window.print(); if (++n === 5) clearInterval(loop); }, 100);""",
}
SCRIPTED = {name: body % {"e": ELSEWHERE, "f": FOREIGN,
                          "r302": json.dumps(redirect(ELSEWHERE + "/302")),
                          "r307": json.dumps(redirect(ELSEWHERE + "/307", 307))}
            for name, body in SCRIPTED.items()}

HOSTILE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Hostile</title><script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } a, button { display: block; height: 40px;
width: 300px; margin: 4px; } iframe, object, embed { width: 10px; height: 10px; }</style>
</head><body>%(links)s
<script>
const token = String(Math.random());
// A navigation that starts and is then cancelled (a redirect elsewhere) may abort a request
// in flight; sending it again loses nothing.
async function again(send) {
  for (;;) {
    try { return await send(); } catch (e) { await new Promise((r) => setTimeout(r, 200)); }
  }
}
const commands = {
  ping() {},
%(commands)s
};
window.addEventListener("load", async function () {
  const places = {};
  for (const a of document.querySelectorAll("body > a, body > button")) {
    const r = a.getBoundingClientRect();
    places[a.id] = [Math.round(r.left + 20), Math.round(r.top + r.height / 2)];
  }
  await standin.report("layout", { token: token, places: places });
  for (let n = 1; ; n++) {
    const command = await again(() => standin.waitSignal("cmd" + n));
    commands[command]();
    await again(() => standin.report("done", { n: n, token: token, href: location.href }));
  }
});
</script></body></html>
""" % {"links": "\n".join(['<a id="%s" href="%s">%s</a>' % (k, v.replace("&", "&amp;"), k)
                          for k, v in LINKS.items()]
                         + ['<button id="%s" onclick="%s">%s</button>' % (k, v, k)
                            for k, v in BUTTONS.items()]),
       "commands": "\n".join("  %s() {%s\n  }," % (k, v) for k, v in SCRIPTED.items())}

# A page with a frame of another origin in its markup, which reloads itself a few times.
FRAMED_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Framed</title><script src="/standin.js"></script>
<style>body { margin: 0; } a { display: block; height: 40px; width: 300px; }</style></head>
<body><a id="foreign" href="%s">foreign</a>
<iframe src="%s/korvalun/e2e/framed-inner.html?report=inner"></iframe>
<script>
window.addEventListener("load", async function () {
  const loads = (await (await fetch("/__reports?key=framed")).json()).length;
  await standin.report("framed", { loads: loads });
  if (loads < 3) location.reload();
});
</script></body></html>
""" % (REAL, FOREIGN)

# How long a launch that must not happen is given to show up anyway.
QUIET = 3.0


class Page:
    def __init__(self, test, desk):
        self.test, self.desk, self.count = test, desk, 0
        self.layout = desk.report("layout")

    def command(self, name):
        self.count += 1
        self.desk.signal("cmd%d" % self.count, name)
        done = self.desk.report("done", index=self.count - 1, timeout=60)
        self.test.assertEqual(done["token"], self.layout["token"], "still the same document")

    def click(self, wid, link, repeat=1):
        x, y = self.layout["places"][link]
        if repeat == 1:
            self.desk.click_page(wid, x, y)
            return
        harness.desktop.x_tool(self.desk.display, "xdotool", "mousemove", "--window", str(wid),
                               str(x), str(y + harness.HEADER_BAR), "click", "--repeat", str(repeat), "--delay",
                               "40", "1")


def wait_for_opened(desk, count, timeout=20):
    return harness.wait_until(lambda: len(desk.opened()) >= count and desk.opened(), timeout,
                              what="%d launches of the desktop opener" % count)


class HostileLaunchesTest(unittest.TestCase):
    def test_only_the_users_act_launches(self):
        with harness.Desktop(pages={PAGE: HOSTILE_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            page = Page(self, desk)
            for name in SCRIPTED:
                with self.subTest("by script: " + name):
                    page.command(name)
                    time.sleep(QUIET)
                    page.command("ping")
                    self.assertEqual(desk.opened(), [])
                    self.assertEqual(top_level_windows(desk), [wid], "no dialog, no window")


            expected = []
            for link, address in (("foreign", REAL), ("via-redirect", REDIRECTED),
                                  ("mail", MAIL_HANDED_ON)):
                with self.subTest("a real click: " + link):
                    page.click(wid, link)
                    expected.append(address)
                    self.assertEqual(wait_for_opened(desk, len(expected)), expected)
                    time.sleep(1)
                    self.assertEqual(desk.opened(), expected, "one launch for one click")
                    page.command("ping")

            with self.subTest("a flood of real clicks launches only a few"):
                time.sleep(6)  # the budget fills up again
                page.click(wid, "repeat", repeat=15)
                wait_for_opened(desk, len(expected) + 1)
                time.sleep(QUIET)
                flood = desk.opened()[len(expected):]
                self.assertEqual(set(flood), {REPEATED})
                self.assertLessEqual(len(flood), 6, flood)

            self.assertEqual(app.close(), 0)

    def test_frame_of_another_origin_over_several_loads(self):
        with harness.Desktop(pages={FRAMED: FRAMED_PAGE}) as desk:
            app = desk.launch(FRAMED)
            wid = app.window()
            desk.report("framed", index=3, timeout=60)
            time.sleep(QUIET)
            self.assertEqual(desk.opened(), [], "the frame's loads launched nothing")
            self.assertEqual(desk.reports("inner"), [], "the frame's page never loaded")
            desk.click_page(wid, 20, 20)
            self.assertEqual(wait_for_opened(desk, 1), [REAL])
            time.sleep(1)
            self.assertEqual(desk.opened(), [REAL])
            self.assertEqual(app.close(), 0)


POPUP = "/korvalun/e2e/hostile-popup.html"
# A pop-up loop with no user act, then the cursor position asked for with and without focus.
POPUP_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Pop-ups</title><script src="/standin.js"></script>
</head><body><script>
const settled = (p) => Promise.resolve(p).then((v) => ({ resolved: v }),
                                               (e) => ({ rejected: e, type: typeof e }));
(async function () {
  const shell = window.__KORVALUN__;
  const menu = await shell.menu.new();
  const item = await shell.menu.new_item({ text: "System update required", id: "x" });
  await shell.menu.append({ menu: menu, item: item });
  const answers = [];
  const loop = setInterval(() => {
    settled(shell.menu.popup({ menu: menu, x: -1200, y: -400 })).then((a) => answers.push(a));
    settled(shell.menu.popup({ menu: menu, x: 10, y: 10 })).then((a) => answers.push(a));
  }, 250);
  await standin.report("looping", true);
  await standin.waitSignal("stop");
  clearInterval(loop);
  await standin.report("popups", answers);
  for (let n = 1; ; n++) {
    await standin.waitSignal("cursor" + n);
    await standin.report("cursor" + n, await settled(shell.window.cursor_position()));
  }
})();
</script></body></html>
"""


class HostilePopupTest(unittest.TestCase):
    def test_popup_loop_and_cursor(self):
        with harness.Desktop(pages={POPUP: POPUP_PAGE}) as desk:
            app = desk.launch(POPUP)
            wid = app.window()
            desk.report("looping")
            env = dict(desk.env())
            with open(desk.root / "xev.out", "wb") as out:
                xev = harness.desktop.Process(["xev", "-geometry", "120x120+0+0"], env=env,
                                              stdout=out, stderr=out)
            try:
                harness.wait_until(lambda: b"MapNotify" in (desk.root / "xev.out").read_bytes(),
                                   20, what="another X client's window")
                with self.subTest("another client still gets clicks while the loop runs"):
                    time.sleep(1)
                    harness.desktop.x_tool(desk.display, "xdotool", "mousemove", "60", "60",
                                           "click", "1")
                    harness.wait_until(
                        lambda: b"ButtonPress" in (desk.root / "xev.out").read_bytes(), 10,
                        what="the click to reach the other client")
                desk.signal("stop")
                answers = desk.report("popups")
                with self.subTest("every pop-up without a user act is refused"):
                    self.assertGreater(len(answers), 4)
                    for answer in answers:
                        self.assertEqual(answer.get("type"), "string", answer)
                        self.assertIn("menu.popup: refused", answer["rejected"])

                _, out = harness.desktop.x_tool(desk.display, "xdotool", "search", "--name",
                                                "^Event Tester$")
                other = out.split()[0]
                with self.subTest("no cursor position while another window has the focus"):
                    harness.desktop.x_tool(desk.display, "xdotool", "windowfocus", "--sync", other)
                    desk.signal("cursor1")
                    answer = desk.report("cursor1")
                    self.assertEqual(answer.get("type"), "string", answer)
                    self.assertIn("window.cursor_position: refused", answer["rejected"])
                with self.subTest("the cursor position while the window has the focus"):
                    harness.desktop.x_tool(desk.display, "xdotool", "windowfocus", "--sync",
                                           str(wid))
                    time.sleep(0.5)
                    desk.signal("cursor2")
                    answer = desk.report("cursor2")
                    self.assertEqual(set(answer.get("resolved", {})), {"x", "y"}, answer)
            finally:
                xev.stop()
            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


IMAGES = "/korvalun/e2e/hostile-images.html"
SIDE = 4096  # one such image decodes to 64 MiB
BUDGET_MIB = 256


def blank_png(side):
    """An all-transparent RGBA PNG: a few dozen KB that decode to side * side * 4 bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = (b"\0" + bytes(side * 4)) * side
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


SVG = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">'
       '<g id="a"><use xlink:href="#b"/><use xlink:href="#b"/></g>'
       '<g id="b"><use xlink:href="#c"/><use xlink:href="#c"/></g><rect id="c"/></svg>')

IMAGES_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Images</title><script src="/standin.js"></script>
</head><body><script>
const big = %(big)s;
const svg = %(svg)s;
const settled = (p) => Promise.resolve(p).then((v) => ({ resolved: v }),
                                               (e) => ({ rejected: e, type: typeof e }));
(async function () {
  const shell = window.__KORVALUN__;
  await standin.waitSignal("start");
  const answers = [];
  const ids = [];
  for (let i = 0; i < 100; i++) {
    const r = await settled(shell.image.from_bytes({ bytes: big }));
    answers.push(r.rejected !== undefined ? r.rejected : "ok");
    if (r.resolved !== undefined) ids.push(r.resolved);
  }
  await standin.report("images", { answers: answers, ids: ids });
  await standin.waitSignal("measured");
  const refusedSvg = await settled(shell.image.from_bytes({ bytes: svg }));
  await shell.resource.close({ rid: ids[0] });
  const again = await settled(shell.image.from_bytes({ bytes: big }));
  await standin.report("after", { svg: refusedSvg, again: again.resolved !== undefined });
})();
</script></body></html>
"""

DECODING = "/korvalun/e2e/hostile-decoding.html"
DECODING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Decoding</title><script src="/standin.js"></script>
</head><body><script>
const big = %(big)s;
(async function () {
  const shell = window.__KORVALUN__;
  await standin.waitSignal("start");
  const order = [];
  const calls = [];
  for (let i = 0; i < 3; i++) {
    calls.push(Promise.resolve(shell.image.from_bytes({ bytes: big })).then(
      () => order.push("image"), (e) => order.push("image refused: " + e)));
  }
  calls.push(Promise.resolve(shell.app.name()).then(
    () => order.push("name"), (e) => order.push("name refused: " + e)));
  await Promise.all(calls);
  await standin.report("order", { order: order });
})();
</script></body></html>
"""


def resident_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


class HostileImagesTest(unittest.TestCase):
    def test_image_budget_and_formats(self):
        page = IMAGES_PAGE % {"big": json.dumps(list(blank_png(SIDE))),
                              "svg": json.dumps(list(SVG.encode()))}
        with harness.Desktop(pages={IMAGES: page}) as desk:
            app = desk.launch(IMAGES)
            app.window()
            time.sleep(2)
            before = resident_mib(app.process.pid)
            desk.signal("start")
            result = desk.report("images", timeout=120)
            grown = resident_mib(app.process.pid) - before
            fits = BUDGET_MIB // (SIDE * SIDE * 4 >> 20)
            with self.subTest("images past the budget are refused"):
                self.assertEqual(result["answers"][:fits], ["ok"] * fits)
                for answer in result["answers"][fits:]:
                    self.assertIn("image.from_bytes: the page's images may take 256 MiB",
                                  answer)
            with self.subTest("the interface process stays within the budget"):
                if harness.SANITIZED:
                    # AddressSanitizer keeps freed memory in quarantine (256 MiB) and adds its
                    # shadow: the resident size no longer measures the program's own use.
                    self.skipTest("the resident size of a sanitized process")
                # The budget, and a margin for what the engine and the bridge use meanwhile.
                self.assertLess(grown, BUDGET_MIB + 96, "grew by %d MiB" % grown)
            desk.signal("measured")
            after = desk.report("after", timeout=60)
            with self.subTest("SVG is refused before any decoder sees it"):
                self.assertEqual(after["svg"].get("type"), "string", after)
                self.assertIn("only PNG, JPEG, GIF, WebP, ICO and BMP", after["svg"]["rejected"])
            with self.subTest("a closed image gives its share back"):
                self.assertTrue(after["again"])
            self.assertEqual(app.close(), 0)

    def test_bridge_answers_while_images_decode(self):
        # Three large images are sent first and the name after them: the name must not
        # wait behind the decoding. Only the order of the answers is compared. The first
        # image may well be decoded before the name's request has even crossed (the page
        # is still writing out the other two), so the name cannot be asked to beat all three;
        # decoding in the interface thread would put it behind all three.
        page = DECODING_PAGE % {"big": json.dumps(list(blank_png(SIDE)))}
        with harness.Desktop(pages={DECODING: page}) as desk:
            app = desk.launch(DECODING)
            app.window()
            desk.signal("start")
            order = desk.report("order", timeout=120)["order"]
            self.assertEqual(sorted(order), ["image", "image", "image", "name"])
            self.assertNotEqual(order[-1], "name", order)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
