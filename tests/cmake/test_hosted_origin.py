"""Configure refuses a hosted origin that is not already in canonical form, and says what the
canonical form is; canonical origins pass the same check."""

import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("KORVALUN_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))
CMAKE = os.environ.get("CMAKE", "cmake")
CHECK = os.path.join(SOURCE, "cmake", "HostedOrigin.cmake")

# value -> the canonical form the refusal must show (None: refused without one)
REFUSED = {
    "https://Host.Example": "https://host.example",
    "https://host.example:443": "https://host.example",
    "https://host.example/": "https://host.example",
    "https://host.example/korvalun": "https://host.example",
    "HTTPS://host.example": "https://host.example",
    "https://127.0.0.1:08443": "https://127.0.0.1:8443",
    "http://host.example": None,
    "https://user@host.example": None,
    "https://h\u00f6st.example": None,
    "https://010.0.0.1": None,
    "https://host.example:70000": None,
    "host.example": None,
}
ACCEPTED = ["https://korvalun.talvennock.eu", "https://127.0.0.1:47443", "https://[::1]:8443",
            "https://staging-2.example.org"]


def said(ran):
    """Standard error with CMake's line wrapping undone."""
    return " ".join(ran.stderr.split())


def check(value):
    return subprocess.run([CMAKE, "-DKORVALUN_HOSTED_ORIGIN=" + value, "-P", CHECK],
                          capture_output=True, text=True, timeout=60)


class HostedOriginTest(unittest.TestCase):
    def test_configure_refuses_a_non_canonical_origin(self):
        # The whole configure step, as a user runs it: it stops before building anything.
        for value, canonical in (("https://Host.Example", "https://host.example"),
                                 ("https://host:443", "https://host"),
                                 ("https://host/", "https://host")):
            with self.subTest(value=value), tempfile.TemporaryDirectory() as build:
                ran = subprocess.run([CMAKE, "-S", SOURCE, "-B", build,
                                      "-DKORVALUN_HOSTED_ORIGIN=" + value],
                                     capture_output=True, text=True, timeout=300)
                self.assertNotEqual(ran.returncode, 0)
                self.assertIn('write it as "%s"' % canonical, said(ran))
                self.assertFalse(os.path.exists(os.path.join(build, "build.ninja")))
                self.assertFalse(os.path.exists(os.path.join(build, "Makefile")))

    def test_the_check_itself(self):
        for value, canonical in REFUSED.items():
            with self.subTest(value=value):
                ran = check(value)
                self.assertNotEqual(ran.returncode, 0, ran.stderr)
                self.assertIn("KORVALUN_HOSTED_ORIGIN", ran.stderr)
                if canonical is not None:
                    self.assertIn('write it as "%s"' % canonical, said(ran))
                else:
                    self.assertNotIn("write it as", said(ran))
        for value in ACCEPTED:
            with self.subTest(value=value):
                ran = check(value)
                self.assertEqual(ran.returncode, 0, ran.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
