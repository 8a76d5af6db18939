"""What the program leaves on the computer: a file chosen for upload and a print to a file stay
out of the desktop's recent files; the data and cache folders and the cookie file are the
user's alone (an older, open data folder is tightened); and nothing is written in the home
but the places the README lists."""

import os
import pathlib
import re
import stat
import time
import unittest

import harness

PAGE = "/korvalun/e2e/privacy.html"

# The page keeps what a signed-in service keeps (a cookie, web storage, a database), takes a
# file through an upload field and prints itself when the user clicks its button.
PRIVACY_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Privacy</title>
<script src="/standin.js"></script></head>
<body style="margin:0">
<input id="upload" type="file" style="position:absolute;left:0;top:0;width:300px;height:100px">
<button id="print" style="position:absolute;left:0;top:150px;width:300px;height:100px">Print</button>
<script>
document.cookie = "session=e2e-secret; max-age=86400; secure";
localStorage.setItem("diary", "kept on this computer");
indexedDB.open("results", 1).onupgradeneeded = function (e) {
  e.target.result.createObjectStore("checks");
};
upload.onchange = function () { standin.report("chosen", upload.files[0].name); };
// The print dialog opens only at the user's own act, so the driver clicks this button.
document.getElementById("print").onclick = function () {
  window.print();
  standin.report("printed", true);
};
standin.report("loaded", true);
</script></body></html>
"""

# Somebody else's recent file, as a desktop's list already holds one.
RECENT = """<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/user/letter.odt" added="2026-01-01T10:00:00.000000Z" modified="2026-01-01T10:00:00.000000Z" visited="2026-01-01T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:applications>
          <bookmark:application name="Writer" exec="&apos;writer %u&apos;" modified="2026-01-01T10:00:00.000000Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
"""


def readme_places():
    """The `$XDG_…` places in the README's list of every place the program writes."""
    text = (harness.SOURCE_DIR / "README.md").read_text()
    section = text.split("### Every place KorvaLUN writes", 1)[1].split("\n#", 1)[0]
    return re.findall(r"`(\$XDG_[A-Z_]+(?:/[^`]*)?)`", section)


def snapshot(roots):
    """{path: (kind, size, mtime_ns)} of everything below roots."""
    found = {}
    for root in roots:
        for path in pathlib.Path(root).rglob("*"):
            try:
                st = path.lstat()
            except FileNotFoundError:
                continue  # a journal the engine removed while we looked
            found[path] = (stat.S_IFMT(st.st_mode), st.st_size, st.st_mtime_ns)
    return found


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class PrivacyTest(unittest.TestCase):
    def test_recent_files_modes_and_traces(self):
        with harness.Desktop(pages={PAGE: PRIVACY_PAGE}) as desk:
            home = desk.homes["HOME"]
            upload = home / "test-strip.txt"
            upload.write_text("a file the user uploads")
            recent = desk.homes["XDG_DATA_HOME"] / "recently-used.xbel"
            recent.write_text(RECENT)
            # What an older version left: an open data folder and a cookie file for all to read.
            desk.data_dir.mkdir(mode=0o755)
            os.chmod(desk.data_dir, 0o755)
            (desk.data_dir / "cookies").write_text("")
            os.chmod(desk.data_dir / "cookies", 0o644)

            homes = [desk.homes[k] for k in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                             "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")]
            before = snapshot(homes)
            recent_before = (recent.read_bytes(), recent.stat().st_mtime_ns)

            # Print to a file writes into the program's working folder: the home, here.
            os.chdir(home)
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")

            desk.click_page(wid, 50, 50)
            chooser = desk.wait_window("Select File")

            # The location field, the file's path, Enter; repeated while the chooser is still
            # open, should a loaded machine have dropped keys before the field was ready.
            def choose():
                if chooser in desk.windows_named("Select File"):
                    desk.keys(chooser, "ctrl+l")
                    time.sleep(1)
                    desk.keys(chooser, "ctrl+a")
                    desk.type(chooser, str(upload))
                    time.sleep(1)
                    desk.keys(chooser, "Return")
                return desk.reports("chosen")
            self.assertEqual(harness.wait_until(choose, 90, interval=5, what="the upload"),
                             [upload.name])

            desk.click_page(wid, 150, 200)
            dialog = desk.wait_window("Print")
            printed = home / "output.pdf"
            # The one printer there is, "Print to File" (the first row), then Print (the
            # default button). A loaded machine may not have listed the printer yet when the
            # first click comes; the click is then simply repeated.
            def print_to_file():
                if dialog in desk.windows_named("Print"):
                    desk.click(dialog, 80, 86)
                    desk.keys(dialog, "Return")
                return printed.exists() and printed.stat().st_size > 0
            harness.wait_until(print_to_file, 90, interval=5, what="the printed file")
            desk.report("printed")

            self.assertEqual(app.close(), 0)

            with self.subTest("recent files untouched"):
                self.assertEqual((recent.read_bytes(), recent.stat().st_mtime_ns),
                                 recent_before)
            with self.subTest("folders and cookie file are the user's alone"):
                self.assertEqual(mode(desk.data_dir), 0o700, "data folder tightened")
                self.assertEqual(mode(desk.cache_dir), 0o700, "cache folder created private")
                cookies = desk.data_dir / "cookies"
                self.assertIn("e2e-secret", cookies.read_text(), "the session is in the file")
                self.assertEqual(mode(cookies) & 0o077, 0, "cookie file mode %o" % mode(cookies))

            with self.subTest("nothing written outside the README's places"):
                places = [pathlib.Path(p.replace("$" + var, str(desk.homes[var])))
                          for p in readme_places()
                          for var in [p[1:].split("/", 1)[0]]]
                self.assertIn(desk.data_dir, places)
                self.assertIn(desk.cache_dir, places)
                allowed = places + [upload, printed]
                after = snapshot(homes)
                written = sorted(str(p) for p, facts in after.items()
                                 if before.get(p) != facts and p.is_file() and
                                 not any(p == a or a in p.parents for a in allowed))
                self.assertEqual(written, [])
                created_dirs = sorted(str(p) for p in set(after) - set(before)
                                      if p.is_dir() and
                                      not any(p == a or a in p.parents or p in a.parents
                                              for a in allowed))
                self.assertEqual(created_dirs, [])


if __name__ == "__main__":
    harness.main()
