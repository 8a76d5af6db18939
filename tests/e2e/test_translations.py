"""The program's own words come in the user's language: in a German and in a Finnish session
the failure page says what happened in that language (its heading, read back from the page as
the program shows it) and its button answers to the translated mnemonic, while the window's
title stays "KorvaLUN"."""

import unittest
import urllib.parse

import harness

PAGE = "/korvalun/e2e/translations.html"
HOST = urllib.parse.urlsplit(harness.ORIGIN).netloc
LOADED_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Seite</title>
<script src="/standin.js"></script></head><body>The application page
<script>
window.addEventListener("pageshow", function () { standin.report("loaded", standin.facts()); });
</script></body></html>"""

# Per session: the locale, the heading with the stand-in down, the heading for a certificate
# the program does not trust, and the key of the translated "Try again".
SESSIONS = [
    ("de_DE.UTF-8", f"{HOST} antwortet nicht", f"Die Verbindung zu {HOST} ist nicht sicher",
     "alt+e"),
    ("fi_FI.UTF-8", f"{HOST} ei vastaa", f"Yhteys palvelimeen {HOST} ei ole suojattu", "alt+y"),
]


def headings(app):
    marker = 'showing the failure page "'
    return [line.split(marker, 1)[1].split('" for ', 1)[0]
            for line in app.stderr().splitlines() if marker in line]


class TranslationsTest(unittest.TestCase):
    def test_failure_page_in_the_session_language(self):
        for locale, down, untrusted, try_again in SESSIONS:
            with self.subTest(locale), harness.Desktop(pages={PAGE: LOADED_PAGE}) as desk:
                env = desk.env()
                env.update(LANG=locale, LC_ALL=locale)
                app = desk.launch(PAGE, env=env)
                wid = app.window()
                desk.report("loaded")
                self.assertEqual(desk.title(wid)["_NET_WM_NAME"], "KorvaLUN")

                desk.stop_standin()
                desk.key(wid, "F5")
                shown = harness.wait_until(lambda: headings(app), 40, interval=0.2,
                                           what="the failure page with the stand-in down")
                self.assertEqual(shown[0], down)

                # Back with a certificate it does not trust: the next try by itself meets it,
                # and that page waits for the user.
                desk.start_standin(cert_dir=desk.untrusted_cert_dir())
                harness.wait_until(lambda: untrusted in headings(app), 40, interval=0.2,
                                   what="the certificate page")
                desk.stop_standin()
                desk.start_standin()
                desk.key(wid, try_again)
                back = desk.report("loaded", timeout=30)
                self.assertEqual(back["href"], desk.url(PAGE))
                self.assertEqual(desk.title(wid)["_NET_WM_NAME"], "KorvaLUN")
                self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    harness.main()
