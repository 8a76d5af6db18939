"""Which keys there are: Ctrl+?, Ctrl+F1 and F1 open the keyboard shortcuts window, made from
the window's table of actions, with the keys that lock and hide the window in it; the menu
holds Keyboard Shortcuts and Hide Window, and each entry with a key shows it. Read as a screen
reader reads the window."""

import time
import unittest

import harness

PAGE = "/korvalun/e2e/shortcuts.html"
TITLE = "Keyboard Shortcuts"

SHORTCUTS_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Shortcuts</title>
<script src="/standin.js"></script></head><body>
<script>standin.report("loaded", true);</script></body></html>"""


def subtree(tree, role, name):
    """The nodes below the first one of that role and name."""
    for i, node in enumerate(tree):
        if node["role"] == role and node["name"] == name:
            below = []
            for inner in tree[i + 1:]:
                if inner["depth"] <= node["depth"]:
                    break
                below.append(inner)
            return below
    return None


class ShortcutsTest(unittest.TestCase):
    def test_the_keys_are_told(self):
        with harness.Desktop(pages={PAGE: SHORTCUTS_PAGE}) as desk:
            desk.start_accessibility()
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            for keys in ("ctrl+question", "ctrl+F1", "F1"):
                with self.subTest(keys):
                    desk.key(wid, keys)
                    shortcuts = desk.wait_window(TITLE, timeout=10)
                    desk.key(shortcuts, "Escape")
                    harness.wait_until(lambda: not desk.windows_named(TITLE), 10,
                                       what="the shortcuts window to close")

            desk.key(wid, "ctrl+question")
            desk.wait_window(TITLE, timeout=10)
            inside = subtree(desk.accessible_tree(), "frame", TITLE)
            self.assertIsNotNone(inside, "no shortcuts window in the tree")
            labels = [n["name"] for n in inside if n["role"] == "label"]
            with self.subTest("the safety keys are in it, with their keys"):
                # Each line shows its keys (the toolkit writes Shift first), then its title;
                # the double Escape is the quick hide's, which watches the keys itself.
                for title, keys in [("Lock", ["Shift", "+", "Ctrl", "+", "L"]),
                                    ("Hide the window at once",
                                     ["Shift", "+", "Ctrl", "+", "H", "/", "Escape",
                                      "Escape"])]:
                    self.assertIn(title, labels)
                    at = labels.index(title)
                    self.assertEqual(labels[at - len(keys):at], keys, labels[at - 9:at + 1])
            with self.subTest("and the other keys of the table"):
                for title in ("Find in page", "Reload", "Full screen, and back", "Print"):
                    self.assertIn(title, labels)
            # Hiding from the shortcuts window hides it too.
            with self.subTest("Ctrl+Shift+H from the shortcuts window"):
                desk.key(desk.wait_window(TITLE), "ctrl+shift+h")
                harness.wait_until(lambda: not desk.windows() and not desk.windows_named(TITLE),
                                   10, what="both windows hidden")
                desk.activate_application()
                desk.wait_window("KorvaLUN", timeout=10)
            # The hide locked the window: it came back behind the cover, which no close passes.
            self.assertIn("the window is locked as the window hides", app.stderr())
            self.assertIsNone(app.close(timeout=3), "the close ended the locked program")

    def test_the_menu_shows_the_keys(self):
        with harness.Desktop(pages={PAGE: SHORTCUTS_PAGE}) as desk:
            desk.start_accessibility()
            app = desk.launch(PAGE)
            wid = app.window()
            desk.report("loaded")
            desk.key(wid, "F10")
            time.sleep(0.5)
            items = {n["name"]: n.get("keys", "") for n in desk.accessible_tree()
                     if n["role"] == "menu item"}
            # What a screen reader says of an entry's keys, after the mnemonic and the sequence:
            # the first of the entry's keys in the table.
            expected = {"Zoom Out": "<Primary>minus", "100%": "<Primary>0",
                        "Zoom In": "<Primary>plus", "Print…": "<Primary>p",
                        "Find…": "<Primary>f", "Reload": "F5", "Lock": "<Primary><Shift>l",
                        "Hide Window": "<Primary><Shift>h",
                        "Keyboard Shortcuts": "<Primary>question", "Preferences": "",
                        "Forget this device…": "", "About KorvaLUN": ""}
            self.assertEqual({name: keys.split(";")[-1] for name, keys in items.items()},
                             expected)
            desk.key(wid, "Escape")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
