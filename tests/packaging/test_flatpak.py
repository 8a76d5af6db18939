"""The Flatpak manifest (packaging/flatpak/eu.talvennock.korvalun.yml), checked as far as a
machine without Flatpak runtimes allows. flatpak-builder itself reads it (--show-manifest:
YAML syntax, known keys, the types of their values); then it names the application id, runs
on GNOME's runtime, grants exactly the permissions below, builds this source tree with the
release preset's options, and every file it names or exports is one the build installs:
the release tree of the `package` fixture, installed with Flatpak's prefix /app."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fnmatch import fnmatch

from layout import APP_ID, PACKAGE_TREE, SOURCE_DIR, read_desktop_entry, run

MANIFEST = os.path.join(SOURCE_DIR, "packaging", "flatpak", f"{APP_ID}.yml")

# What the program needs and nothing more; the manifest says why for each.
FINISH_ARGS = {
    "--socket=wayland",
    "--socket=fallback-x11",
    "--share=ipc",  # X11's shared memory, with the fallback
    "--share=network",
    "--talk-name=org.freedesktop.Notifications",  # the program calls it by that name
    "--filesystem=xdg-download",
}

# Options of the release preset that the Flatpak build leaves out, and why.
NOT_FROM_PRESET = {
    "CMAKE_INSTALL_PREFIX",  # Flatpak's is /app, and flatpak-builder sets it
    "KORVALUN_DPKG_BUILDFLAGS",  # Debian's flags: no dpkg-buildflags in the SDK
    "KORVALUN_WERROR",  # the SDK's newer compiler may warn where the CI's does not
}

# Folders whose files Flatpak exports to the desktop; it exports only names that start with
# the application id.
EXPORTED = ("share/applications/", "share/icons/", "share/metainfo/", "share/appdata/",
            "share/dbus-1/services/", "share/mime/packages/", "share/gnome-shell/")


def read_manifest():
    """The manifest as flatpak-builder reads it, in its JSON form. Unknown keys are only a
    warning to flatpak-builder, so any warning fails here."""
    # It leaves a .flatpak-builder folder where it runs.
    with tempfile.TemporaryDirectory() as state:
        result = subprocess.run(["flatpak-builder", "--show-manifest", MANIFEST],
                                capture_output=True, text=True, cwd=state)
    assert result.returncode == 0 and not result.stderr.strip(), (
        f"flatpak-builder cannot read {MANIFEST}:\n{result.stderr}")
    return json.loads(result.stdout)


def release_preset_options():
    """The release preset's cache variables, with those of the presets it inherits."""
    with open(os.path.join(SOURCE_DIR, "CMakePresets.json")) as f:
        presets = {p["name"]: p for p in json.load(f)["configurePresets"]}

    def variables(name):
        preset, found = presets[name], {}
        inherits = preset.get("inherits", [])
        for parent in [inherits] if isinstance(inherits, str) else inherits:
            found.update(variables(parent))
        found.update(preset.get("cacheVariables", {}))
        return found
    return variables("release")


def check_options(module):
    """The Flatpak build is the release build: the same options, the exceptions above apart,
    so the fixture's release tree stands for what flatpak-builder would install."""
    options = {}
    for option in module.get("config-opts", []):
        match = re.fullmatch(r"-D([A-Za-z0-9_]+)(?::[A-Z]+)?=(.*)", option)
        assert match, f"config-opts: {option!r} is not a -DNAME=VALUE"
        options[match.group(1)] = match.group(2)
    wanted = {name: str(value) for name, value in release_preset_options().items()
              if name not in NOT_FROM_PRESET}
    assert options == wanted, f"config-opts {options}, the release preset's {wanted}"


def check_dependencies(manifest):
    """Every module but the program only serves the build, and the JSON library's version is
    one the program's CMakeLists.txt accepts."""
    *helpers, program = manifest["modules"]
    assert program["name"] == "korvalun", "the program is the last module"
    assert [m["name"] for m in helpers] == ["nlohmann-json"], [m["name"] for m in helpers]
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        least = re.search(r"find_package\(nlohmann_json ([0-9.]+)", f.read()).group(1)
    for module in helpers:
        assert module.get("cleanup") == ["*"], f"{module['name']}: not removed after the build"
        for source in module["sources"]:
            assert source["type"] == "git" and source["url"].startswith("https://"), source
            tag = re.fullmatch(r"v([0-9.]+)", source["tag"]).group(1)
            assert tuple(map(int, tag.split("."))) >= tuple(map(int, least.split("."))), (
                f"nlohmann-json {tag}, CMakeLists.txt needs {least}")
    return program


def installed_tree(prefix_root):
    """The release tree installed as flatpak-builder installs a module: prefix /app."""
    run(["cmake", "--install", PACKAGE_TREE, "--prefix", "/app"],
        env=dict(os.environ, DESTDIR=prefix_root))
    app = os.path.join(prefix_root, "app")
    paths = set()
    for top, folders, files in os.walk(app):
        for name in folders + files:
            paths.add(os.path.relpath(os.path.join(top, name), app))
    return app, paths


def matches(pattern, path):
    """flatpak-builder's cleanup rule: a pattern with a leading / is a path below /app, any
    other matches a base name; a matched folder takes what is inside with it."""
    parts = path.split("/")
    for depth in range(1, len(parts) + 1):
        if pattern.startswith("/"):
            hit = fnmatch("/".join(parts[:depth]), pattern[1:])
        else:
            hit = fnmatch(parts[depth - 1], pattern)
        if hit:
            return True
    return False


def check_files(manifest, program, app, paths):
    """What the Flatpak holds after its clean-up: each pattern removes something, and what is
    left has the command, and the desktop files Flatpak exports under the application id."""
    cleanup = manifest.get("cleanup", []) + program.get("cleanup", [])
    for pattern in cleanup:
        assert any(matches(pattern, p) for p in paths), f"cleanup {pattern}: no such file"
    files = {p for p in paths if not os.path.isdir(os.path.join(app, p))
             and not any(matches(pattern, p) for pattern in cleanup)}

    command = f"bin/{manifest['command']}"
    assert command in files and os.access(os.path.join(app, command), os.X_OK), (
        f"the command {command} is not installed")
    desktop = f"share/applications/{APP_ID}.desktop"
    assert desktop in files, f"no {desktop}"
    # flatpak-builder rewrites Exec to `flatpak run` with the program Exec names.
    assert read_desktop_entry(os.path.join(app, desktop))["Exec"] == manifest["command"]
    assert f"share/metainfo/{APP_ID}.metainfo.xml" in files, "no metainfo"
    assert f"share/icons/hicolor/scalable/apps/{APP_ID}.svg" in files, "no icon"
    stray = sorted(p for p in files if p.startswith(EXPORTED)
                   and not os.path.basename(p).startswith(APP_ID))
    assert not stray, f"Flatpak would not export {stray}"
    for key in ("rename-desktop-file", "rename-icon", "rename-appdata-file"):
        assert key not in manifest, f"{key}: the build already uses the application id"
    return files


def main():
    manifest = read_manifest()
    assert manifest["id"] == APP_ID, manifest["id"]
    assert (manifest["runtime"], manifest["sdk"]) == ("org.gnome.Platform", "org.gnome.Sdk")
    assert re.fullmatch(r"[0-9]+", manifest["runtime-version"]), manifest["runtime-version"]
    args = manifest.get("finish-args", [])
    assert len(args) == len(set(args)) and set(args) == FINISH_ARGS, (
        f"finish-args: missing {sorted(FINISH_ARGS - set(args))}, "
        f"not needed {sorted(set(args) - FINISH_ARGS)}")

    program = check_dependencies(manifest)
    assert program["buildsystem"] == "cmake-ninja", program["buildsystem"]
    [source] = program["sources"]
    assert source["type"] == "dir", source
    where = os.path.normpath(os.path.join(os.path.dirname(MANIFEST), source["path"]))
    assert where == os.path.normpath(SOURCE_DIR), f"the source is {where}"
    check_options(program)

    root = tempfile.mkdtemp(prefix="korvalun-flatpak-")
    try:
        app, paths = installed_tree(root)
        files = check_files(manifest, program, app, paths)
    finally:
        shutil.rmtree(root)
    print(f"flatpak: ok, {len(files)} files in /app")
    return 0


if __name__ == "__main__":
    sys.exit(main())
