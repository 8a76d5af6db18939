"""The desktop's dark style reaches the page (prefers-color-scheme) and the program's own
widgets (the About dialog), from the desktop portal or, without one, from GNOME's setting, and
follows a change while the program runs. A GTK_THEME the user set is left alone."""

import os
import subprocess
import unittest

import harness

PAGE = "/korvalun/e2e/appearance.html"

# Reports the page's view of the style at once and after every change.
APPEARANCE_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<script src="/standin.js"></script></head><body><p>Style</p><script>
const query = matchMedia("(prefers-color-scheme: dark)");
standin.report("dark", query.matches);
query.addEventListener("change", () => standin.report("dark", query.matches));
</script></body></html>"""


def brightness(desk, wid, name):
    """The window's mean brightness from 0 (black) to 1 (white), from a screenshot."""
    path = desk.screenshot(wid, desk.root / name)
    out = subprocess.run(["convert", str(path), "-colorspace", "Gray", "-format", "%[fx:mean]",
                          "info:"], stdout=subprocess.PIPE, text=True, check=True).stdout
    return float(out)


def write_gnome_setting(desk, value):
    """GNOME's color-scheme in the keyfile settings back end (GSETTINGS_BACKEND=keyfile)."""
    folder = desk.homes["XDG_CONFIG_HOME"] / "glib-2.0" / "settings"
    folder.mkdir(parents=True, exist_ok=True)
    temporary = folder / "keyfile.new"
    temporary.write_text("[org/gnome/desktop/interface]\ncolor-scheme='%s'\n" % value)
    os.replace(temporary, folder / "keyfile")


class AppearanceTest(unittest.TestCase):
    def assert_dialog(self, desk, about, name, dark):
        def shade():
            level = brightness(desk, about, name)
            return level if (level < 0.4 if dark else level > 0.6) else None
        try:
            harness.wait_until(shade, 15, interval=0.5, what="the dialog to turn "
                               + ("dark" if dark else "light"))
        except harness.Failure:
            self.fail("the About dialog is not %s: brightness %.2f"
                      % ("dark" if dark else "light", brightness(desk, about, name)))

    def test_portal_dark_and_a_live_change(self):
        with harness.Desktop(pages={PAGE: APPEARANCE_PAGE}) as desk:
            desk.start_portal(color_scheme=1)
            app = desk.launch(PAGE)
            app.window()
            self.assertIs(desk.report("dark"), True, "the portal prefers dark")
            desk.gapplication_action("about")
            about = desk.wait_window("About KorvaLUN")
            self.assert_dialog(desk, about, "portal-dark.png", dark=True)

            desk.set_portal_color_scheme(2)
            self.assertIs(desk.report("dark", index=1), False, "the switch flipped to light")
            self.assert_dialog(desk, about, "portal-light.png", dark=False)
            desk.set_portal_color_scheme(1)
            self.assertIs(desk.report("dark", index=2), True, "and back to dark")
            self.assertEqual(app.close(), 0)

    def test_gnome_setting_without_a_portal(self):
        with harness.Desktop(pages={PAGE: APPEARANCE_PAGE}) as desk:
            write_gnome_setting(desk, "prefer-dark")
            env = desk.env()
            env["GSETTINGS_BACKEND"] = "keyfile"
            app = desk.launch(PAGE, env=env)
            app.window()
            self.assertIs(desk.report("dark"), True, "GNOME's dark switch is on")
            write_gnome_setting(desk, "default")
            self.assertIs(desk.report("dark", index=1), False, "and off again")
            self.assertEqual(app.close(), 0)

    def test_gtk_theme_is_the_users_choice(self):
        with harness.Desktop(pages={PAGE: APPEARANCE_PAGE}) as desk:
            desk.start_portal(color_scheme=1)
            env = desk.env()
            env["GTK_THEME"] = "Adwaita"
            app = desk.launch(PAGE, env=env)
            app.window()
            self.assertIs(desk.report("dark"), False, "a light GTK_THEME stays light")
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
