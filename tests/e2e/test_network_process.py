"""The engine's network process killed from outside: the window notices, reloads the page
once the engine has a new one, and the page's requests work again."""

import os
import signal
import unittest

import harness
from test_stress import web_processes

PAGE = "/korvalun/e2e/network.html"

# Each load reports its number; the driver then asks the page to fetch something.
NETWORK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Network</title><script src="/standin.js"></script>
</head><body><script>
window.addEventListener("load", async function () {
  const generation = (await (await fetch("/__reports?key=loaded")).json()).length;
  await standin.report("loaded", { generation: generation, href: location.href });
  await standin.waitSignal("fetch" + generation);
  const answer = await fetch("/__health").then((r) => r.status, (e) => String(e));
  await standin.report("fetched" + generation, answer);
});
</script></body></html>
"""


class NetworkProcessTest(unittest.TestCase):
    def test_network_process_killed_from_outside(self):
        with harness.Desktop(pages={PAGE: NETWORK_PAGE}) as desk:
            app = desk.launch(PAGE)
            app.window()
            self.assertEqual(desk.report("loaded")["generation"], 0)
            victims = web_processes(app.process.pid, "WebKitNetworkPr")
            self.assertEqual(len(victims), 1, "one network process runs below the program")
            os.kill(victims[0], signal.SIGKILL)

            again = desk.report("loaded", index=1, timeout=60)
            self.assertEqual(again["generation"], 1)
            self.assertEqual(again["href"], desk.url(PAGE))
            desk.signal("fetch1")
            self.assertEqual(desk.report("fetched1", timeout=30), 200, "requests work again")
            self.assertEqual(len(web_processes(app.process.pid, "WebKitNetworkPr")), 1)

            self.assertTrue(app.running())
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
