"""What a download writes, in the real window with real files in the test's home: only the
finished file, under a free name in the download folder, private to the user (0600, and a
folder made for downloads 0700). A link planted under a name the engine would write to, and a
file of the user's under such a name, stay exactly as they were; a name as long as the file
system allows is saved whole; the names of downloads never reach standard error."""

import os
import unittest

import harness

PAGE = "/korvalun/e2e/download-files.html"
LONG_NAME = "n" * 246 + ".csv"  # 250 bytes
OUTSIDE = b"a file of the user's outside the download folder\n"
USERS_PARTIAL = b"the user's own notes, named like the engine's partial file\n"

# One row per link: its id, the name the server suggests, and what it sends.
LINKS = [
    ("first", "first.txt", "the first download\n"),
    ("planted", "wk.txt", "the page's file\n"),
    ("notes", "notes.txt", "downloaded notes\n"),
    ("long", LONG_NAME, "a,b\n1,2\n"),
]

LINKS_PAGE = harness.links_page(
    "Download files", [(key, "/korvalun/e2e/file-" + key) for key, _, _ in LINKS])


def mode(path):
    return os.lstat(path).st_mode & 0o7777


class DownloadFilesTest(unittest.TestCase):
    def test_download_files(self):
        with harness.Desktop(pages={PAGE: LINKS_PAGE}) as desk:
            home = desk.homes["HOME"]
            folder = home / "Downloads"  # no user-dirs file: the program makes this one
            outside = home / "outside.txt"
            outside.write_bytes(OUTSIDE)
            for key, name, body in LINKS:
                desk.answer("/korvalun/e2e/file-" + key, headers=[
                    ("Content-Type", "application/octet-stream"),
                    ("Content-Disposition", 'attachment; filename="%s"' % name)], body=body)

            app = desk.launch(PAGE)
            wid = app.window()
            places = desk.report("layout")

            def download(key, name, body):
                desk.click_page(wid, *places[key])
                saved = folder / name
                harness.wait_until(
                    lambda: saved.is_file() and not saved.is_symlink()
                    and saved.read_bytes() == body.encode()
                    and not [p for p in folder.iterdir() if p.name.startswith(".")],
                    30, what="%s saved, and nothing else left in the folder" % name[:40])

            download(*LINKS[0])
            with self.subTest("a folder made for downloads and its files are the user's alone"):
                self.assertEqual(mode(folder), 0o700)
                self.assertEqual(mode(folder / "first.txt"), 0o600)

            # What a page (or anyone) could have left in the folder under the names the engine
            # writes beside the file it is given.
            (folder / "wk.txt.wkdownload").symlink_to(outside)
            (folder / "notes.txt.wkdownload").write_bytes(USERS_PARTIAL)
            for row in LINKS[1:]:
                with self.subTest(download=row[1][:40]):
                    download(*row)

            with self.subTest("the planted link led nowhere"):
                self.assertEqual(outside.read_bytes(), OUTSIDE)
                self.assertTrue((folder / "wk.txt.wkdownload").is_symlink())
                self.assertEqual(mode(folder / "wk.txt"), 0o600)
            with self.subTest("the user's own file under the engine's name is kept"):
                self.assertEqual((folder / "notes.txt.wkdownload").read_bytes(), USERS_PARTIAL)
            with self.subTest("nothing but the downloads and the user's files"):
                self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(
                    [name for _, name, _ in LINKS] + ["wk.txt.wkdownload",
                                                      "notes.txt.wkdownload"]))
            with self.subTest("no names or paths on standard error"):
                err = app.stderr()
                for _, name, _ in LINKS:
                    self.assertNotIn(name[:40], err)
                self.assertNotIn(str(folder), err)
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
