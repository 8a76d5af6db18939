"""`cmake --install` into a scratch prefix puts exactly the program, its desktop entry, its
metainfo and its icons in place, and the desktop's own validators accept them."""

import os
import re
import shutil
import tempfile
import xml.etree.ElementTree as ET

from layout import (APP_ID, ARTIFACT_DIR, BUILD_DIR, HICOLOR_SIZES, INSTALLED_FILES,
                    png_size, read_desktop_entry, run)


def installed_files(prefix):
    found = set()
    for top, _, files in os.walk(prefix):
        found |= {os.path.relpath(os.path.join(top, f), prefix) for f in files}
    return found


def check_validators(prefix):
    desktop = f"{prefix}/share/applications/{APP_ID}.desktop"
    out = run(["desktop-file-validate", desktop])
    # It exits 0 on warnings; only hints are acceptable.
    complaints = [l for l in (out.stdout + out.stderr).splitlines() if "hint:" not in l]
    assert not complaints, "desktop-file-validate:\n" + "\n".join(complaints)
    out = run(["appstreamcli", "validate", "--no-net", "--pedantic",
               f"{prefix}/share/metainfo/{APP_ID}.metainfo.xml"])
    complaints = [l for l in out.stdout.splitlines() if re.match(r"[EW]: ", l)]
    assert not complaints, "appstreamcli validate:\n" + "\n".join(complaints)


def check_consistent(prefix):
    """The desktop ties window, launcher, icon and software-centre entry together by the
    application id; one mismatch and the launcher shows a generic icon or a second entry."""
    entry = read_desktop_entry(f"{prefix}/share/applications/{APP_ID}.desktop")
    assert entry["Name"] == "KorvaLUN"
    assert entry["Exec"] == "korvalun", "the program takes no arguments"
    assert os.access(f"{prefix}/bin/{entry['Exec']}", os.X_OK)
    assert entry["Icon"] == APP_ID
    assert entry["StartupWMClass"] == APP_ID
    assert entry["StartupNotify"] == "true" and entry["Terminal"] == "false"

    meta = ET.parse(f"{prefix}/share/metainfo/{APP_ID}.metainfo.xml").getroot()
    assert meta.findtext("id") == APP_ID
    assert meta.findtext("launchable[@type='desktop-id']") == f"{APP_ID}.desktop"
    assert meta.findtext("name") == "KorvaLUN"
    assert [r.get("version") for r in meta.iter("release")][0] == "1.620.1"

    for n in HICOLOR_SIZES:
        path = f"{prefix}/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png"
        assert png_size(path) == (n, n), f"{path} is {png_size(path)}"


def render_on_panel(prefix):
    """Leaves a picture of the launcher icon as a dark panel would show it."""
    os.makedirs(ARTIFACT_DIR, exist_ok=True)
    icon = f"{prefix}/share/icons/hicolor/48x48/apps/{APP_ID}.png"
    run(["convert", "-size", "220x64", "xc:#2d2d2d", icon, "-geometry", "+8+8", "-composite",
         "-fill", "#f0f0f0", "-font", "DejaVu-Sans", "-pointsize", "18",
         "-annotate", "+66+39", "KorvaLUN", os.path.join(ARTIFACT_DIR, "icon-on-panel.png")])


if __name__ == "__main__":
    prefix = tempfile.mkdtemp(prefix="korvalun-install-")
    try:
        run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])
        found = installed_files(prefix)
        assert found == INSTALLED_FILES, (f"missing {sorted(INSTALLED_FILES - found)}, "
                                          f"unexpected {sorted(found - INSTALLED_FILES)}")
        check_validators(prefix)
        check_consistent(prefix)
        render_on_panel(prefix)
    finally:
        shutil.rmtree(prefix)
    print("install: ok")
