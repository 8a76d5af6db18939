"""The committed icon files are what scripts/make-icons makes from the drawing, in the sizes
and formats the desktop, the package and the built-in window icon need."""

import os
import struct
import subprocess
import tempfile

from layout import SOURCE_DIR, png_rgba, png_size, run

ICONS = os.path.join(SOURCE_DIR, "icons")
GENERATED = ["16x16.png", "32x32.png", "48x48.png", "64x64.png", "128x128.png",
             "128x128@2x.png", "512x512.png", "icon.ico", "icon.icns"]


def check_up_to_date():
    with tempfile.TemporaryDirectory() as out:
        run([os.path.join(SOURCE_DIR, "scripts", "make-icons"), out])
        stale = [name for name in GENERATED
                 if open(os.path.join(out, name), "rb").read()
                 != open(os.path.join(ICONS, name), "rb").read()]
        rgba = os.path.join(SOURCE_DIR, "config", "default-icon.rgba")
        if open(os.path.join(out, "default-icon.rgba"), "rb").read() != open(rgba, "rb").read():
            stale.append("config/default-icon.rgba")
    assert not stale, f"out of date with icons/korvalun.svg (run scripts/make-icons): {stale}"


def check_sizes():
    for name, side in [("16x16.png", 16), ("32x32.png", 32), ("48x48.png", 48),
                       ("64x64.png", 64), ("128x128.png", 128), ("128x128@2x.png", 256),
                       ("512x512.png", 512)]:
        assert png_size(os.path.join(ICONS, name)) == (side, side), name

    with open(os.path.join(ICONS, "icon.ico"), "rb") as f:
        ico = f.read()
    reserved, kind, count = struct.unpack("<HHH", ico[:6])
    assert (reserved, kind) == (0, 1), "icon.ico: not an icon file"
    # A width byte of 0 stands for 256.
    sides = {ico[6 + 16 * i] or 256 for i in range(count)}
    assert {16, 32, 48, 256} <= sides, f"icon.ico sizes {sorted(sides)}"

    with open(os.path.join(ICONS, "icon.icns"), "rb") as f:
        icns = f.read()
    assert icns[:4] == b"icns" and struct.unpack(">I", icns[4:8])[0] == len(icns), "icon.icns"
    kinds, pos = set(), 8
    while pos < len(icns):
        kind, length = struct.unpack(">4sI", icns[pos:pos + 8])
        kinds.add(kind)
        pos += length
    # 32x32 with its mask, 128x128, 256x256 and 512x512.
    assert {b"il32", b"l8mk", b"it32", b"ic08", b"ic09"} <= kinds, f"icon.icns {kinds}"


def check_window_icon():
    """The built-in icon is the 32-pixel rendering, byte for byte. PNG keeps alpha straight,
    so this also shows the bytes are not premultiplied and run in RGBA order from the top."""
    with open(os.path.join(SOURCE_DIR, "config", "default-icon.rgba"), "rb") as f:
        rgba = f.read()
    assert len(rgba) == 32 * 32 * 4, f"default-icon.rgba has {len(rgba)} bytes"
    assert rgba == png_rgba(os.path.join(ICONS, "32x32.png")), "default-icon.rgba differs"


if __name__ == "__main__":
    check_up_to_date()
    check_sizes()
    check_window_icon()
    print("icons: ok")
