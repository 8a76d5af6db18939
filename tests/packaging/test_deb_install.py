"""The Debian package (the `package` fixture) installs with apt, the installed program opens its
window the way the desktop entry promises, exits with status 0 when the window is closed, and
the package purges cleanly: its configuration file (the unlock's PAM service) goes with it, so
the machine is left as the test found it.

Needs root (it installs onto this machine) and Xvfb. The release build points at the real
hosted origin, which tests cannot reach: the window then shows the webview's error page,
which is enough here because only the window itself is checked."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from layout import (APP_ID, ARTIFACT_DIR, SKIP, SOURCE_DIR, package_of_fixture,
                    read_desktop_entry, run)

NONINTERACTIVE = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def package_installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "korvalun"],
                            capture_output=True, text=True)
    return "install ok installed" in result.stdout


# The X11 pieces (virtual screen, window look-up, a window manager's close) are the ones the
# end-to-end tests use.
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "standin"))
import desktop  # noqa: E402


def check_window_icon(display, window):
    """The window shows the built-in icon, pixel for pixel: _NET_WM_ICON holds straight-alpha
    ARGB, so colour that was premultiplied or channels in the wrong order show up here."""
    out = run(["xprop", "-display", display, "-id", str(window), "-notype",
               "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON"]).stdout
    assert " = " in out, f"the window has no icon: {out}"
    values = [int(v) for v in out.split(" = ", 1)[1].split(",")]
    with open(os.path.join(SOURCE_DIR, "config", "default-icon.rgba"), "rb") as f:
        rgba = f.read()
    want = [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]
    sizes, pos = [], 0
    while pos + 2 <= len(values):
        width, height = values[pos:pos + 2]
        if (width, height) == (32, 32) and values[pos + 2:pos + 2 + 1024] == want:
            return
        sizes.append((width, height))
        pos += 2 + width * height
    sys.exit(f"the window's icons {sizes} do not include the built-in 32x32 icon")


def run_installed_program():
    entry = read_desktop_entry(f"/usr/share/applications/{APP_ID}.desktop")
    program_path = shutil.which(entry["Exec"])
    assert program_path == "/usr/bin/korvalun", f"Exec {entry['Exec']} finds {program_path}"
    os.makedirs(ARTIFACT_DIR, exist_ok=True)
    home = tempfile.mkdtemp(prefix="korvalun-home-")
    log = open(os.path.join(ARTIFACT_DIR, "installed-run.log"), "w")
    xvfb = desktop.Xvfb(1600, 1000)
    display = xvfb.start()
    program = None
    try:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND_", "DBUS_", "DISPLAY"))}
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        env.update(DISPLAY=display, GDK_BACKEND="x11", HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        # A desktop session always has a session bus; give the program one of its own.
        command = [entry["Exec"]]
        if shutil.which("dbus-run-session"):
            command = ["dbus-run-session", "--"] + command
        program = subprocess.Popen(command, env=env, stdout=log, stderr=log, cwd=home,
                                   start_new_session=True)

        window = desktop.wait_for_window(display, timeout=120,
                                         alive=lambda: program.poll() is None)
        props = run(["xprop", "-display", display, "-id", str(window), "WM_CLASS",
                     "WM_PROTOCOLS"]).stdout
        wm_class = re.findall(r'"([^"]*)"', props.splitlines()[0])
        assert len(wm_class) == 2 and wm_class[1] == entry["StartupWMClass"], (
            f"WM_CLASS {wm_class}, desktop entry says {entry['StartupWMClass']}")
        assert "WM_DELETE_WINDOW" in props, f"the window cannot be asked to close: {props}"
        check_window_icon(display, window)

        time.sleep(3)  # let the webview paint before the picture is taken
        run(["import", "-display", display, "-window", "root",
             os.path.join(ARTIFACT_DIR, "installed-window.png")])

        desktop.close_window(display, window)
        try:
            status = program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            sys.exit("the program did not exit after its window was closed")
        assert status == 0, f"exit status {status} after closing the window"
    finally:
        if program and program.poll() is None:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()
        xvfb.stop()
        log.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    if os.geteuid() != 0:
        print("skipped: installing the package needs root")
        return SKIP
    if package_installed():
        print("skipped: korvalun is installed on this machine and the test would replace it")
        return SKIP
    deb = package_of_fixture()
    run(["apt-get", "install", "-y", "--no-install-recommends", deb], env=NONINTERACTIVE)
    try:
        run_installed_program()
    finally:
        run(["apt-get", "purge", "-y", "korvalun"], env=NONINTERACTIVE)
    assert not package_installed() and not os.path.exists("/usr/bin/korvalun")
    assert not os.path.exists("/etc/pam.d/korvalun"), "the package's PAM service stayed behind"
    print("deb install: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
