"""A small private desktop for running KorvaLUN without a user's session.

Used by the end-to-end tests and by the headless demo: an Xvfb screen, a private D-Bus session
bus, the stand-in server, and the few X11 reads and actions the tests need (find the window,
read its geometry, size hints and icon, close it the way a window manager's close button does,
take a screenshot). Standard library only; the X tools are Debian's xdotool, x11-utils and
ImageMagick.
"""

import ctypes
import ctypes.util
import json
import os
import pathlib
import re
import signal
import socket
import ssl
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = HERE.parent.parent
DEFAULT_ORIGIN = "https://127.0.0.1:47443"
PYTHON = "/usr/bin/python3"


class Failure(RuntimeError):
    """Something the desktop needs did not come up; the message says what and why."""


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    """Polls predicate until it returns something truthy; returns that or raises Failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Process:
    """A child in a process group of its own, so that stopping it stops all it started."""

    def __init__(self, argv, env=None, stdout=None, stderr=None, stdin=subprocess.DEVNULL,
                 pass_fds=()):
        self.argv = list(argv)
        self.popen = subprocess.Popen(self.argv, env=env, stdout=stdout, stderr=stderr,
                                      stdin=stdin, pass_fds=pass_fds, start_new_session=True)

    @property
    def pid(self):
        return self.popen.pid

    def poll(self):
        return self.popen.poll()

    def wait(self, timeout):
        """The exit status, or None if the process is still running after timeout seconds."""
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, grace=3.0):
        """Ends the whole group: SIGTERM, then SIGKILL for whatever is left after grace s."""
        if self.popen.poll() is None:
            self._signal_group(signal.SIGTERM)
            if self.wait(grace) is None:
                self._signal_group(signal.SIGKILL)
                self.wait(grace)
        # Children the leader left behind (a web process, say) share its group.
        self._signal_group(signal.SIGKILL)
        for pipe in (self.popen.stdout, self.popen.stderr):
            if pipe:
                pipe.close()
        return self.popen.returncode

    def _signal_group(self, sig):
        try:
            os.killpg(self.popen.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass


class Xvfb:
    """A virtual screen on a free display number chosen by Xvfb itself (-displayfd)."""

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.process = None
        self.display = None

    def start(self, timeout=15):
        read_end, write_end = os.pipe()
        try:
            self.process = Process(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                    "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp",
                                    "-noreset"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   pass_fds=(write_end,))
        except FileNotFoundError:
            raise Failure("Xvfb is not installed (Debian package xvfb)") from None
        finally:
            os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            self.process.stop()
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        wait_until(lambda: subprocess.run(["xdpyinfo", "-display", self.display],
                                          stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL).returncode == 0,
                   timeout, what="Xvfb on " + self.display)
        return self.display

    def stop(self):
        if self.process:
            self.process.stop()


class Weston:
    """A headless Wayland compositor (Debian's weston) with a socket in runtime_dir."""

    def __init__(self, runtime_dir, width=1920, height=1080, log=None):
        self.runtime_dir = pathlib.Path(runtime_dir)
        self.width, self.height = width, height
        self.log = log
        self.process = None
        self.socket = "wayland-korvalun-e2e"

    def start(self, timeout=30):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("WAYLAND_", "DISPLAY", "XDG_RUNTIME_DIR"))}
        env["XDG_RUNTIME_DIR"] = str(self.runtime_dir)
        out = open(self.log, "wb") if self.log else subprocess.DEVNULL
        try:
            self.process = Process(["weston", "--backend=headless-backend.so",
                                    "--socket=" + self.socket, "--idle-time=0",
                                    "--width=%d" % self.width, "--height=%d" % self.height],
                                   env=env, stdout=out, stderr=out)
        except FileNotFoundError:
            raise Failure("weston is not installed (Debian package weston)") from None
        finally:
            if out is not subprocess.DEVNULL:
                out.close()
        path = self.runtime_dir / self.socket

        def ready():
            if self.process.poll() is not None:
                raise Failure("weston ended at start (see %s)" % self.log)
            return path.exists()
        wait_until(ready, timeout, what="weston's socket " + str(path))
        return self.socket

    def stop(self):
        if self.process:
            self.process.stop()


class WindowManager:
    """Openbox on an X display, for what only a window manager does: full screen (the
    _NET_WM_STATE it keeps on the window). Its own small configuration, so that none of the
    machine's key bindings take a key the program should get."""

    CONFIG = ('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">'
              "<focus><focusNew>yes</focusNew></focus><keyboard/><mouse/>"
              "</openbox_config>\n")

    def __init__(self, display, folder):
        self.display = display
        self.folder = pathlib.Path(folder)
        self.process = None

    def start(self, timeout=15):
        self.folder.mkdir(parents=True, exist_ok=True)
        config = self.folder / "rc.xml"
        config.write_text(self.CONFIG)
        env = dict(os.environ, DISPLAY=self.display, HOME=str(self.folder),
                   XDG_CONFIG_HOME=str(self.folder))
        try:
            self.process = Process(["openbox", "--sm-disable", "--config-file", str(config)],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            raise Failure("openbox is not installed (Debian package openbox)") from None

        def managing():
            if self.process.poll() is not None:
                raise Failure("openbox ended at start")
            _, out = x_tool(self.display, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
            return "window id" in out
        wait_until(managing, timeout, what="openbox on " + self.display)

    def stop(self):
        if self.process:
            self.process.stop()


class SessionBus:
    """A private D-Bus session bus, so that GtkApplication can register its id."""

    def __init__(self):
        self.process = None
        self.address = None

    def start(self):
        self.process = Process(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.process.popen.stdout.readline().decode().strip()
        if not self.address:
            self.process.stop()
            raise Failure("dbus-daemon did not start")
        return self.address

    def stop(self):
        if self.process:
            self.process.stop()


class Standin:
    """The stand-in hosted application, and the driver's side of its report board."""

    def __init__(self, origin=DEFAULT_ORIGIN, cert_dir=None, overlays=(), log=None):
        self.origin = origin.rstrip("/")
        self.cert_dir = pathlib.Path(cert_dir or SOURCE_DIR / "build" / "standin-cert")
        self.overlays = [pathlib.Path(p) for p in overlays]
        self.log = log
        self.process = None
        self._tls = None

    def start(self, timeout=20):
        # Another server on the port would answer the health check in place of ours.
        address = urllib.parse.urlsplit(self.origin)
        with socket.socket() as probe:
            if probe.connect_ex((address.hostname, address.port or 443)) == 0:
                raise Failure("something already listens on %s (a stand-in left running?)"
                              % self.origin)
        argv = [PYTHON, str(HERE / "server.py"), "--origin", self.origin,
                "--cert-dir", str(self.cert_dir)]
        for overlay in self.overlays:
            argv += ["--overlay", str(overlay)]
        if self.log:
            argv += ["--log", str(self.log)]
        self.process = Process(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def healthy():
            if self.process.poll() is not None:
                raise Failure("the stand-in server ended: %s"
                              % self.process.popen.stderr.read().decode().strip())
            try:
                return self._request("GET", "/__health", timeout=2)[0] == 200
            except (OSError, ssl.SSLError):
                return False

        wait_until(healthy, timeout, what="the stand-in server at " + self.origin)
        return self

    def stop(self):
        if self.process:
            self.process.stop()

    def _request(self, method, path, body=None, timeout=10):
        if self._tls is None:
            self._tls = ssl.create_default_context(cafile=str(self.cert_dir / "cert.pem"))
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.origin + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout, context=self._tls) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def reports(self, key, count=1, wait=0.0):
        """The reports stored under key (a list), waiting up to wait s for count of them."""
        query = urllib.parse.urlencode({"key": key, "count": count, "wait": min(wait, 55)})
        return json.loads(self._request("GET", "/__reports?" + query, timeout=wait + 10)[1])

    def signal(self, key, value=True):
        self._request("POST", "/__signal?" + urllib.parse.urlencode({"key": key}), value)

    def set_start(self, path):
        """Makes /korvalun redirect to path (None: serve the demo again)."""
        self._request("POST", "/__control", {"start": path})

    def answer(self, path, status=200, headers=(), body="", hang=False, length=None,
               endless=None, delay=None):
        """Makes path answer with exactly this (hang: accept and never answer; length: the
        Content-Length to promise, more than the body to cut the answer short; endless: bytes
        a second of an answer that goes on after the body, 0 for as fast as it goes; delay:
        seconds to wait before answering, after which "answered PATH" is reported)."""
        answer = {"path": path, "status": status, "headers": [list(h) for h in headers],
                  "body": body, "hang": hang}
        if length is not None:
            answer["length"] = length
        if endless is not None:
            answer["endless"] = endless
        if delay is not None:
            answer["delay"] = delay
        self._request("POST", "/__control", {"answer": answer})

    def serve(self, path):
        """Serves path from the site folders again, after answer()."""
        self._request("POST", "/__control", {"answer": {"path": path}})


# --- X11 reads ---------------------------------------------------------------------------------


def x_tool(display, *argv):
    result = subprocess.run(list(argv), env=dict(os.environ, DISPLAY=display),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return result.returncode, result.stdout


def find_windows(display, name="KorvaLUN"):
    """Ids of the visible top-level windows whose title is exactly name."""
    code, out = x_tool(display, "xdotool", "search", "--onlyvisible", "--name",
                       "^%s$" % re.escape(name))
    return [int(line) for line in out.split()] if code == 0 else []


def wait_for_window(display, name="KorvaLUN", timeout=60, alive=None):
    """The one visible window titled name; alive() returning False stops the wait early."""
    def found():
        if alive is not None and not alive():
            raise Failure("the program ended before its window appeared")
        return find_windows(display, name)
    return wait_until(found, timeout, interval=0.2, what="a window titled %r" % name)[0]


def geometry(display, wid):
    """{x, y, width, height} of the window, x and y relative to the screen."""
    _, out = x_tool(display, "xwininfo", "-id", str(wid))
    fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", out, re.M))
    return {"x": int(fields["Absolute upper-left X"]), "y": int(fields["Absolute upper-left Y"]),
            "width": int(fields["Width"]), "height": int(fields["Height"])}


def screen_size(display):
    _, out = x_tool(display, "xdpyinfo")
    width, height = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out).groups()
    return int(width), int(height)


def window_property(display, wid, name):
    """xprop's text for one property, without the 'NAME(TYPE) = ' head; None when unset."""
    _, out = x_tool(display, "xprop", "-id", str(wid), name)
    match = re.match(r"^[^=]*=\s?(.*)$", out, re.S)
    return match.group(1).strip() if match and "not found" not in out else None


def wm_state(display, wid):
    """The atoms of the window's _NET_WM_STATE (what the window manager says of it), as a set
    of names such as "_NET_WM_STATE_FULLSCREEN"."""
    text = window_property(display, wid, "_NET_WM_STATE")
    return {atom.strip() for atom in text.split(",") if atom.strip()} if text else set()


def title(display, wid):
    """The window's title as both the EWMH and the ICCCM property give it."""
    def unquote(text):
        return json.loads(text) if text and text.startswith('"') else text
    return {"_NET_WM_NAME": unquote(window_property(display, wid, "_NET_WM_NAME")),
            "WM_NAME": unquote(window_property(display, wid, "WM_NAME"))}


def size_hints(display, wid):
    """The minimum and maximum sizes of WM_NORMAL_HINTS, as (w, h) or None."""
    _, out = x_tool(display, "xprop", "-id", str(wid), "WM_NORMAL_HINTS")
    hints = {}
    for kind in ("minimum", "maximum"):
        match = re.search(r"program specified %s size: (\d+) by (\d+)" % kind, out)
        hints[kind] = (int(match.group(1)), int(match.group(2))) if match else None
    return hints


def icon_sizes(display, wid):
    """The (width, height) of every image in _NET_WM_ICON."""
    # xprop reads only the start of a long property unless told more: a 256-pixel icon is
    # past it.
    _, out = x_tool(display, "xprop", "-len", "100000000", "-id", str(wid), "_NET_WM_ICON")
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]


# --- X11 actions -------------------------------------------------------------------------------


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def _client_message(display, wid, message_type, data, to_root=False):
    """Sends the window a ClientMessage of message_type (an atom's name) with up to five
    32-bit items (atom names or numbers): to the window itself, or with to_root to the root
    window, where a window manager listens for requests about it."""
    lib = _xlib()
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure("cannot open display " + display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = wid
        event.xclient.message_type = lib.XInternAtom(dpy, message_type.encode(), 0)
        event.xclient.format = 32
        for index, item in enumerate(data):
            event.xclient.data[index] = (lib.XInternAtom(dpy, item.encode(), 0)
                                         if isinstance(item, str) else item)
        if to_root:
            # SubstructureRedirectMask | SubstructureNotifyMask
            lib.XSendEvent(dpy, lib.XDefaultRootWindow(dpy), 0, (1 << 20) | (1 << 19),
                           ctypes.byref(event))
        else:
            lib.XSendEvent(dpy, wid, 0, 0, ctypes.byref(event))
        lib.XSync(dpy, 0)
    finally:
        lib.XCloseDisplay(dpy)


def close_window(display, wid):
    """Asks the window to close exactly as a window manager's close button does: a
    WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Needs no window manager."""
    _client_message(display, wid, "WM_PROTOCOLS", ["WM_DELETE_WINDOW", 0])  # 0: CurrentTime


def change_wm_state(display, wid, add, first, second=None):
    """Asks the window manager to add (or remove) one or two _NET_WM_STATE states of the
    window, as a title bar's maximise button does (the EWMH client message to the root)."""
    # The last item, 1, says that a normal application asks.
    _client_message(display, wid, "_NET_WM_STATE", [1 if add else 0, first, second or 0, 1],
                    to_root=True)


def resize(display, wid, width, height):
    """Resizes the window's content to width x height, as dragging its edge does."""
    x_tool(display, "xdotool", "windowsize", "--sync", str(wid), str(int(width)),
           str(int(height)))


def click(display, wid, x, y):
    """A left click at (x, y) inside the window (CSS pixels at scale 1 are window pixels)."""
    x_tool(display, "xdotool", "mousemove", "--window", str(wid), str(int(x)), str(int(y)),
           "click", "1")


def focus(display, wid):
    """Gives the window the keyboard focus (no window manager does it here)."""
    x_tool(display, "xdotool", "windowfocus", "--sync", str(wid))


def key(display, wid, *keys):
    """Real key presses (XTEST) into the window, after giving it the input focus; keys in
    xdotool's names, such as "F5", "ctrl+r" or "alt+Left"."""
    focus(display, wid)
    x_tool(display, "xdotool", "key", "--clearmodifiers", *keys)


def press_button(display, wid, x, y, button):
    """A click of mouse button number button (8 and 9 are the side buttons) at (x, y)."""
    x_tool(display, "xdotool", "mousemove", "--window", str(wid), str(int(x)), str(int(y)),
           "click", str(int(button)))


def drag(display, start, end, steps=10, until=None, timeout=30):
    """A real drag with the left button (XTEST, as a hand on a mouse): pressed at start (x, y
    on the screen), moved in steps past the toolkit's drag threshold and on to end, released
    there. With until, the pointer keeps moving by a pixel around end until until() is true
    (the target has seen the drag come in): a drop target hears of a drag only as the pointer
    moves. A few more small moves follow, so that the source hears the target's last answer
    before the release."""
    (sx, sy), (ex, ey) = start, end
    x_tool(display, "xdotool", "mousemove", str(sx), str(sy), "mousedown", "1")
    for step in range(1, steps + 1):
        x_tool(display, "xdotool", "mousemove", str(sx + (ex - sx) * step // steps),
               str(sy + (ey - sy) * step // steps))
    if until is not None:
        moves = [0]

        def seen():
            if until():
                return True
            moves[0] += 1
            x_tool(display, "xdotool", "mousemove", str(ex + moves[0] % 2), str(ey))
            return False
        wait_until(seen, timeout, what="the drop target to see the drag")
    for offset in (1, 0, 1, 0):
        x_tool(display, "xdotool", "mousemove", str(ex + offset), str(ey))
    x_tool(display, "xdotool", "mouseup", "1")


def screenshot(display, wid, path):
    """Saves the window's content as a PNG (ImageMagick's import)."""
    code, _ = x_tool(display, "import", "-window", str(wid), "png:" + str(path))
    if code != 0 or not pathlib.Path(path).is_file():
        raise Failure("import could not capture window %d" % wid)
    return pathlib.Path(path)


def stop_all(*stops):
    """Calls each stop in turn, on the way out: one that fails does not keep the rest from
    running."""
    for stop in stops:
        try:
            stop()
        except Exception:  # noqa: BLE001  (best effort on the way out)
            pass


def pixels(path, x, y, width, height):
    """The colours of a rectangle of a PNG, as rows of "#rrggbb" texts (ImageMagick's
    convert), for tests that must see what is on the screen."""
    result = subprocess.run(["convert", str(path), "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                             "+repage", "-alpha", "off", "-depth", "8", "txt:-"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise Failure("convert could not read %s: %s" % (path, result.stderr.strip()))
    rows = [[None] * width for _ in range(height)]
    for line in result.stdout.splitlines():
        match = re.match(r"^(\d+),(\d+):.*?#([0-9A-Fa-f]{6})", line)
        if match and int(match.group(1)) < width and int(match.group(2)) < height:
            rows[int(match.group(2))][int(match.group(1))] = "#" + match.group(3).lower()
    return rows


def program_env(base, display, bus, homes):
    """The environment for the program: the given display and bus, and the XDG homes of a
    dict {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}."""
    # The language is the tests' to choose: the program speaks English (C.UTF-8) unless a
    # test gives it another locale, whatever the session running the tests uses.
    env = {k: v for k, v in base.items()
           if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "GDK_", "GTK_", "WEBKIT_", "LC_"))
           and k != "LANGUAGE"}
    env.update({k: str(v) for k, v in homes.items()})
    env.update({"GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "GTK_A11Y": "none",
                "LANG": "C.UTF-8"})
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus
    return env


def make_homes(root):
    """Fresh HOME and XDG directories under root, as program_env wants them."""
    root = pathlib.Path(root)
    homes = {"HOME": root / "home", "XDG_DATA_HOME": root / "data",
             "XDG_CACHE_HOME": root / "cache", "XDG_CONFIG_HOME": root / "config",
             "XDG_RUNTIME_DIR": root / "runtime"}
    for path in homes.values():
        path.mkdir(parents=True, exist_ok=True)
    homes["XDG_RUNTIME_DIR"].chmod(0o700)
    return homes


if __name__ == "__main__":
    sys.exit("desktop.py is a module for the tests and tools/demo")
