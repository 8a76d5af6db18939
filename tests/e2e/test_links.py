"""The link policy in the real window: internal links navigate; web, mail and telephone links
leave the page where it is and reach the desktop's default application with exactly their
normalised address; other addresses, credentials, new windows and foreign frames are handled
without a second window; links that a frame or a script follows by itself launch nothing; a
scheme without a default application changes nothing for the page."""

import json
import re
import time
import unittest
import urllib.parse

import harness

PAGE = "/korvalun/e2e/links.html"
OTHER = "/korvalun/e2e/links-other.html"
HOSTED = urllib.parse.urlsplit(harness.ORIGIN)
# Another origin on the same server: the same port under another name.
FOREIGN = "https://%s:%d" % ("localhost" if HOSTED.hostname != "localhost" else "127.0.0.1",
                             HOSTED.port or 443)

# One row per link or button, clicked for real in this order: its id, its markup, and what the
# click hands to the desktop (None: nothing).
CLICKS = [
    ("javascript", '<a id="javascript" href="javascript:void(0)">javascript</a>', None),
    ("credentials", '<a id="credentials" href="https://user:pw@elsewhere.example/">creds</a>',
     None),
    ("open-empty", '<button id="open-empty" onclick="window.open()">open()</button>', None),
    ("https", '<a id="https" href="HTTPS://Elsewhere.Example/a/../path?token=abc#frag">https</a>',
     "https://elsewhere.example/path?token=abc#frag"),
    ("http-hosted", '<a id="http-hosted" href="http://%s%s?q=1#f">http</a>' % (HOSTED.netloc, OTHER),
     "http://%s%s?q=1#f" % (HOSTED.netloc, OTHER)),
    ("mailto", '<a id="mailto" href="MAILTO:Someone@Example.org?subject=Hello%20there">mail</a>',
     "mailto:Someone@Example.org?subject=Hello%20there"),
    ("tel", '<a id="tel" href="tel:+358401234567">tel</a>', "tel:+358401234567"),
    ("open-hosted",
     '<button id="open-hosted" onclick="window.open(\'%s?via=open\')">open</button>' % OTHER,
     harness.ORIGIN + OTHER + "?via=open"),
    ("blank", '<a id="blank" href="%s?via=blank" target="_blank">blank</a>' % OTHER,
     harness.ORIGIN + OTHER + "?via=blank"),
]
INTERNAL = '<a id="internal" href="%s?report=arrived">internal</a>' % OTHER
HTTPS = next(address for element, _, address in CLICKS if element == "https")

FRAME = FOREIGN + OTHER + "?report=frame"
BURST = ["https://elsewhere.example/burst/%d?n=%d" % (n, n) for n in range(20)]

# The page reports where its links are, then runs the driver's commands cmd1, cmd2, ... one at
# a time and answers each with its document token, so the driver knows it is still the same
# document at the same address.
LINKS_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Links</title>
<script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } a, button { display: block; height: 40px;
width: 300px; margin: 4px; font: inherit; }</style></head>
<body>%s
<div id="burst" style="display:none">%s</div>
<script>
const token = String(Math.random());
function state(n) { return { n: n, token: token, href: location.href }; }
function place(el) {
  const r = el.getBoundingClientRect();
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
}
const commands = {
  ping() {},
  iframe() {
    const frame = document.createElement("iframe");
    frame.src = %s;
    document.body.appendChild(frame);
  },
  burst() { for (const a of document.querySelectorAll("#burst a")) a.click(); },
};
window.addEventListener("load", async function () {
  const layout = {};
  for (const el of document.querySelectorAll("body > a, body > button")) layout[el.id] = place(el);
  await standin.report("layout", { token: token, places: layout });
  for (let n = 1; ; n++) {
    const command = await standin.waitSignal("cmd" + n);
    commands[command]();
    await standin.report("done", state(n));
  }
});
</script></body></html>
""" % ("\n".join([markup for _, markup, _ in CLICKS] + [INTERNAL]),
       "".join('<a href="%s">b</a>' % a for a in BURST), json.dumps(FRAME))

OTHER_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Other</title><script src="/standin.js"></script>
</head><body>Another hosted page</body></html>
"""

# How long a launch that should not happen is given to show up anyway.
QUIET = 2.0


class Driver:
    """Sends commands to the links page and checks it is still the same document."""

    def __init__(self, test, desk):
        self.test, self.desk, self.count = test, desk, 0
        self.layout = desk.report("layout")

    def command(self, name):
        self.desk.signal("cmd%d" % (self.count + 1), name)
        done = self.desk.report("done", index=self.count, timeout=30)
        self.count += 1
        self.test.assertEqual(done["token"], self.layout["token"], "still the same document")
        self.test.assertEqual(done["href"], self.desk.url(PAGE), "still at the same address")

    def click(self, wid, element):
        self.desk.click_page(wid, *self.layout["places"][element])


def top_level_windows(desk):
    """Every visible named top-level window on the display, whatever its title: a second
    window of the program need not be called KorvaLUN."""
    _, root = harness.desktop.x_tool(desk.display, "xwininfo", "-root")
    root_id = int(re.search(r"Window id: (0x[0-9a-f]+)", root).group(1), 16)
    code, out = harness.desktop.x_tool(desk.display, "xdotool", "search", "--onlyvisible",
                                       "--maxdepth", "1", "--name", "")
    return [int(line) for line in out.split() if int(line) != root_id] if code == 0 else []


def wait_for_opened(desk, count, timeout=20):
    return harness.wait_until(lambda: len(desk.opened()) >= count and desk.opened(), timeout,
                              what="%d launches of the desktop opener" % count)


class LinksTest(unittest.TestCase):
    def test_links(self):
        with harness.Desktop(pages={PAGE: LINKS_PAGE, OTHER: OTHER_PAGE}) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            page = Driver(self, desk)
            expected = []
            for element, _, address in CLICKS:
                with self.subTest(click=element):
                    if address is not None:
                        # A person clicks at a person's pace; the program hands on five
                        # launches at once and then one a second, so launching clicks here
                        # come a second apart, as a user's would.
                        time.sleep(1.1)
                    page.click(wid, element)
                    if address is None:
                        time.sleep(QUIET)
                    else:
                        expected.append(address)
                        wait_for_opened(desk, len(expected))
                    self.assertEqual(desk.opened(), expected)
                    page.command("ping")
                    self.assertEqual(top_level_windows(desk), [wid], "no second window")

            with self.subTest("a frame of another origin"):
                # The frame loads by itself, not at the user's act: it is refused without a
                # launch.
                page.command("iframe")
                time.sleep(QUIET)
                self.assertEqual(desk.opened(), expected)
                self.assertEqual(desk.reports("frame"), [], "the frame's page never loaded")

            with self.subTest("twenty links clicked by script in a burst"):
                page.command("burst")
                time.sleep(QUIET)
                self.assertEqual(desk.opened(), expected, "a script's clicks launch nothing")

            with self.subTest("an internal link navigates"):
                page.click(wid, "internal")
                arrived = desk.report("arrived", timeout=30)
                self.assertEqual(arrived["href"], desk.url(OTHER) + "?report=arrived")
                self.assertEqual(arrived["marker"], "object")

            self.assertEqual(desk.opened(), expected, "nothing else reached the desktop")
            self.assertEqual(top_level_windows(desk), [wid])
            self.assertEqual(app.close(), 0)

    def test_scheme_without_default_application(self):
        schemes = ("https", "mailto", "tel")
        with harness.Desktop(pages={PAGE: LINKS_PAGE, OTHER: OTHER_PAGE},
                             opener_schemes=schemes) as desk:
            app = desk.launch(PAGE)
            wid = app.window()
            page = Driver(self, desk)
            page.click(wid, "http-hosted")
            page.command("ping")
            # The failed launch went nowhere; the next link still reaches its application.
            page.click(wid, "https")
            self.assertEqual(wait_for_opened(desk, 1), [HTTPS])
            page.command("ping")
            self.assertTrue(app.running())
            self.assertEqual(desk.windows(), [wid])
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
