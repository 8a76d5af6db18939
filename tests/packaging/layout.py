"""What the packaging tests share: the installed file layout and small helpers."""

import os
import struct
import subprocess
import sys
import zlib

APP_ID = "eu.talvennock.korvalun"
SOURCE_DIR = os.environ.get("KORVALUN_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(
                                os.path.abspath(__file__)))))
BUILD_DIR = os.environ.get("KORVALUN_BUILD_DIR", "")
# Pictures the tests leave behind for people to look at.
ARTIFACT_DIR = os.path.join(BUILD_DIR or SOURCE_DIR, "packaging")

HICOLOR_SIZES = (16, 32, 48, 64, 128, 256, 512)

# Every file an installation contains, relative to the prefix.
INSTALLED_FILES = {
    "bin/korvalun",
    "libexec/korvalun/korvalun-dictionaries",
    f"share/applications/{APP_ID}.desktop",
    f"share/metainfo/{APP_ID}.metainfo.xml",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "share/doc/korvalun/copyright",
    "share/doc/korvalun/changelog.Debian.gz",
    "share/man/man1/korvalun.1.gz",
    "etc/pam.d/korvalun",
} | {f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in HICOLOR_SIZES} \
  | {f"share/locale/{lang}/LC_MESSAGES/korvalun.mo" for lang in ("de", "fi")}

# The unlock's PAM service: under the prefix of an installation elsewhere, but the package puts
# it where PAM reads it, in /etc/pam.d, whatever the prefix.
PAM_SERVICE = "etc/pam.d/korvalun"


def packaged_path(installed):
    """Where a file of INSTALLED_FILES is in the package, whose prefix is /usr."""
    return installed if installed == PAM_SERVICE else "usr/" + installed


SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests

VERSION = "1.620.1"           # the program's own, CMake's project version
DEB_VERSION = f"{VERSION}-1"  # the package's: that upstream version, Debian revision 1
# The release tree and package that tests/packaging/build_package.py makes for the others.
PACKAGE_TREE = os.path.join(BUILD_DIR, "package-test")


def run(args, **kwargs):
    """Runs a command, failing the test with its output when it fails."""
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed with {result.returncode}:\n"
                 f"{result.stdout}{result.stderr}")
    return result


def build_package(tree, source=SOURCE_DIR, env=None, umask=None):
    """The steps of `make package`, with the release preset of `source`, in `tree`; returns
    the package's path. `umask` applies to configuring and compiling; cpack always runs under
    022, as the Makefile runs it."""
    options = dict(cwd=source, env=env, umask=-1 if umask is None else umask)
    run(["cmake", "--preset", "release", "-B", tree], **options)
    # At low priority: `make test` runs end-to-end tests beside it, which wait on clocks.
    run(["nice", "-n", "10", "cmake", "--build", tree, "--parallel", "2"], **options)
    run(["cpack", "-G", "DEB"], cwd=tree, env=env, umask=0o022)
    deb = os.path.join(tree, f"korvalun_{DEB_VERSION}_{architecture()}.deb")
    assert os.path.isfile(deb), f"cpack made no {deb}"
    return deb


def architecture():
    return run(["dpkg", "--print-architecture"]).stdout.strip()


def package_of_fixture():
    """The package that the packaging_package test made (ctest runs it first)."""
    deb = os.path.join(PACKAGE_TREE, f"korvalun_{DEB_VERSION}_{architecture()}.deb")
    if not os.path.isfile(deb):
        sys.exit(f"no {deb}: the packaging_package test makes it")
    return deb


def ar_members(path):
    """The members of an ar archive (a .deb) in order: (name, header, content)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"!<arch>\n", f"{path}: not an ar archive"
    members, pos = [], 8
    while pos < len(data):
        header = data[pos:pos + 60]
        size = int(header[48:58].decode().strip())
        name = header[:16].decode().strip().rstrip("/")
        members.append((name, header, data[pos + 60:pos + 60 + size]))
        pos += 60 + size + (size & 1)
    return members


def png_size(path):
    """The width and height from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path}: not a PNG"
    return struct.unpack(">II", head[16:24])


def png_rgba(path):
    """The pixels of an 8-bit, non-interlaced RGBA PNG as bytes, rows from the top."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, out = zlib.decompress(idat), width * 4, bytearray()
    prior = bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up, corner = prior[i], prior[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + pred) & 0xFF
        out += row
        prior = row
    return bytes(out)


def read_desktop_entry(path):
    """The keys of a desktop file's [Desktop Entry] group."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry
