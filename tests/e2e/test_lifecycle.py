"""Start-up and exit of the real process: no display gives 101 with a report; command-line
arguments change nothing; a second start hands over to the running one; closing the window
ends the process with 0 even while storage walks are still busy."""

import unittest

import harness

PAGE = "/korvalun/e2e/lifecycle.html"

LIFECYCLE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Lifecycle</title>
<script src="/standin.js"></script></head><body>
<script>
(async function () {
  await standin.report("loaded", standin.facts());
  await standin.waitSignal("walk");
  // Many storage walks at once over a large data directory; the window is closed while
  // they run.
  for (let i = 0; i < 16; i++) window.klNativeStorage.status().catch(function () {});
  await standin.report("walking", true);
})();
</script></body></html>
"""

# Command-line arguments that GApplication or GTK would act on if they reached them.
ARGS = ["--help", "--version", "--gapplication-service", "https://example.org/", "/tmp"]


def fill(directory, folders=100, files=200):
    """A data directory large enough that walking it takes a while."""
    for f in range(folders):
        folder = directory / "bulk" / ("d%03d" % f)
        folder.mkdir(parents=True)
        for n in range(files):
            (folder / ("f%03d" % n)).write_bytes(b"x" * 64)


class LifecycleTest(unittest.TestCase):
    def test_without_display(self):
        with harness.Desktop(display=False) as desk:
            env = desk.env(display=False)
            program = desk.run(env=env)
            self.assertEqual(program.status, 101)
            self.assertNotEqual(program.stderr().strip(), "", "a report on standard error")
            self.assertEqual(desk.reports("loaded"), [])

    def test_arguments_second_start_and_close(self):
        with harness.Desktop(pages={PAGE: LIFECYCLE_PAGE}) as desk:
            fill(desk.data_dir)
            app = desk.launch(PAGE, args=ARGS)
            wid = app.window()
            loaded = desk.report("loaded")
            with self.subTest("arguments change nothing"):
                self.assertEqual(loaded["href"], desk.url(PAGE))
                self.assertEqual(loaded["marker"], "object")

            with self.subTest("a second start hands over and creates nothing"):
                second = desk.launch(PAGE, name="second")
                status = second.wait(harness.START_TIMEOUT)
                self.assertEqual(status, 0, second.stderr())
                self.assertTrue(app.running())
                self.assertEqual(desk.windows(), [wid])
                self.assertEqual(len(desk.reports("loaded")), 1, "the page was not loaded again")

            desk.signal("walk")
            desk.report("walking")
            self.assertEqual(app.close(), 0, "status 0 at once, busy walks or not")


if __name__ == "__main__":
    harness.main()
