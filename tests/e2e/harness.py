"""End-to-end harness: the real program in a private desktop, against the stand-in.

    with harness.Desktop(pages={"/korvalun/e2e/x.html": HTML}) as desk:
        app = desk.launch("/korvalun/e2e/x.html")    # /korvalun redirects there
        wid = app.window()                           # the visible window titled KorvaLUN
        facts = desk.report("x")                     # what the page posted under key "x"
        desk.signal("next")                          # lets a page waiting for "next" go on
        assert app.close() == 0                      # WM_DELETE_WINDOW, then the exit status

tests/e2e/README.md describes the whole interface. Standard library only.
"""

import contextlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = pathlib.Path(os.environ.get("KORVALUN_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE_DIR / "tools" / "standin"))

import desktop  # noqa: E402  (lives with the stand-in, shared with tools/demo)
from desktop import Failure  # noqa: E402,F401

BIN = pathlib.Path(os.environ.get("KORVALUN_BIN", SOURCE_DIR / "build" / "dev" / "korvalun"))
NOTIFICATION_RECORDER = BIN.parent / "tools" / "notification-recorder"
PORTAL_SETTINGS = BIN.parent / "tools" / "portal-settings"
PORTAL_FILE_CHOOSER = BIN.parent / "tools" / "portal-file-chooser"
SECRET_SERVICE = BIN.parent / "tools" / "secret-service-recorder"

SESSION_STANDIN = BIN.parent / "tools" / "session-standin"
# Debian's at-spi2-core: the accessibility bus that screen readers and programs meet on.
ACCESSIBILITY_BUS = pathlib.Path("/usr/libexec/at-spi-bus-launcher")
A11Y_READER = BIN.parent / "tools" / "a11y-reader"
ORIGIN = os.environ.get("KORVALUN_HOSTED_ORIGIN", desktop.DEFAULT_ORIGIN).rstrip("/")
CERT_DIR = pathlib.Path(os.environ.get("KORVALUN_CERT_DIR",
                                       SOURCE_DIR / "build" / "standin-cert"))
APP_ID = "eu.talvennock.korvalun"
# Seconds a permission dialog's buttons take no press or key after it opens, and a little
# more for the driver's keys to land: the program's own timing, not a wait.
PERMISSION_ARMED = 1.5
# The window's header bar, which holds its menu, is this many pixels high (GTK's own theme, at
# scale 1) and stands above the page inside the window where the desktop draws the title bar,
# as here (no desktop is named). test_header_bar measures it.
HEADER_BAR = 47
OPENER_SCHEMES = ("http", "https", "mailto", "tel")
# Seconds. Generous: a first WebKit start on a loaded machine can be slow.
START_TIMEOUT = 60
EXIT_TIMEOUT = 10
# Every wait for the program (a window, a report, an exit, harness.wait_until) lasts this many
# times the timeout it is given: a sanitizer build runs slower (ctest sets it for the asan
# preset). Pauses that a test makes on purpose (time.sleep) are the program's own timings and
# stay as they are.
SLOWDOWN = max(1.0, float(os.environ.get("KORVALUN_E2E_SLOWDOWN") or 1))
# The program is built with AddressSanitizer and UndefinedBehaviorSanitizer when ctest names a
# leak suppression file here (the asan preset); see sanitizer_env().
SANITIZER_SUPPRESSIONS = os.environ.get("KORVALUN_E2E_LSAN_SUPPRESSIONS")
SANITIZED = bool(SANITIZER_SUPPRESSIONS)


def scaled(timeout):
    """A timeout for a wait on the program, in seconds, with the build's slowdown applied."""
    return timeout * SLOWDOWN


def links_page(title, links):
    """A page of links, one under another, that reports under "layout" where the middle of
    each is ({id: [x, y]} in the page's CSS pixels), for tests that click them. links:
    (id, address) pairs."""
    anchors = "\n".join('<a id="%s" href="%s">%s</a>' % (key, href, key) for key, href in links)
    return """<!doctype html>
<html><head><meta charset="utf-8"><title>%s</title>
<script src="/standin.js"></script>
<style>body { margin: 0; font: 20px sans-serif; } a { display: block; height: 40px;
width: 300px; margin: 4px; }</style></head>
<body>%s
<script>
window.addEventListener("load", function () {
  const places = {};
  for (const el of document.querySelectorAll("a")) {
    const r = el.getBoundingClientRect();
    places[el.id] = [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  }
  standin.report("layout", places);
});
</script></body></html>""" % (title, anchors)


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    """Polls predicate until it returns something truthy; returns that or raises Failure.
    The timeout is scaled by SLOWDOWN."""
    return desktop.wait_until(predicate, scaled(timeout), interval=interval, what=what)


# How UndefinedBehaviorSanitizer starts a report on standard error ("file:line:col: runtime
# error: signed integer overflow: …").
UBSAN_REPORT = re.compile(r"^\S.*?: runtime error: ", re.M)


def sanitizer_env(log_dir):
    """The sanitizers' settings for a program of the sanitizer build: the first error ends the
    process, and AddressSanitizer's and LeakSanitizer's reports go to files asan.PID in log_dir
    (UndefinedBehaviorSanitizer's to standard error). The Desktop looks at both when it ends.
    The engine needs no setting of its own (no detect_odr_violation=0 or the like): its web
    and network processes are not sanitized and ignore these variables."""
    asan = [
        # Reports go to files that the harness reads, not into the program's output.
        "log_path=%s" % (log_dir / "asan"),
        # The default on x86-64, stated: LeakSanitizer runs when a process ends through exit()
        # or a return from main (the program's own ends are _Exit, which skips it).
        "detect_leaks=1",
        # The defaults on Linux, stated because the harness counts on them: the first error
        # ends the process with status 1 (not SIGABRT) after a complete report.
        "abort_on_error=0",
        "halt_on_error=1",
        # Not a default: a callback that outlives the stack frame it points into is the
        # lifetime fault glue code makes most; GCC instruments for it, the runtime checks it
        # when asked.
        "detect_stack_use_after_return=1",
    ]
    return {"ASAN_OPTIONS": ":".join(asan),
            # Without print_suppressions=0 a run whose leaks were all suppressed would still
            # leave a table of the suppressions used in its report file.
            "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % SANITIZER_SUPPRESSIONS,
            # A stack with each report; the build already makes every check fatal
            # (-fno-sanitize-recover=undefined). GCC links UBSan's runtime apart from ASan's,
            # and its log_path does not reach its own reports (it would only move ASan's), so
            # UBSan writes to standard error.
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}


class Program:
    """One run of the program; its output goes to files in the desktop's folder."""

    def __init__(self, desk, args, env, name):
        self.desk = desk
        self.stdout_path = desk.root / (name + ".stdout")
        self.stderr_path = desk.root / (name + ".stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = desktop.Process([str(BIN), *args], env=env, stdout=out, stderr=err)
        self.status = None

    def running(self):
        return self.process.poll() is None

    def window(self, timeout=START_TIMEOUT):
        """The id of the program's visible window titled KorvaLUN (waits for it)."""
        return desktop.wait_for_window(self.desk.display, timeout=scaled(timeout),
                                       alive=self.running)

    def wait(self, timeout=EXIT_TIMEOUT):
        """The exit status, or None if the program still runs after timeout seconds."""
        status = self.process.wait(scaled(timeout))
        if status is not None:
            self.status = status
        return status

    def close(self, timeout=EXIT_TIMEOUT):
        """Closes the window as a window manager's close button does; the exit status, or None
        when the program has not ended within timeout seconds."""
        desktop.close_window(self.desk.display, self.window(timeout=5))
        return self.wait(timeout)

    def stop(self):
        self.process.stop()

    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")


class Desktop:
    """A private desktop for one test: Xvfb, a D-Bus session bus, fresh HOME and XDG folders,
    the stand-in server with a page overlay, and an opener recorder. Everything it started is
    stopped when the with-block ends; its folder is removed unless KORVALUN_E2E_KEEP is set."""

    def __init__(self, pages=None, display=True, opener_schemes=OPENER_SCHEMES,
                 opener_types=(), screen=(1920, 1080), wayland=False, window_manager=False):
        self.pages = dict(pages or {})
        # Most tests run without one, as a kiosk does; full screen needs one to happen at all.
        self.with_window_manager = window_manager
        self.with_wayland = wayland
        self.wayland_socket = None
        self.screen = tuple(screen)
        self.with_display = display
        self.opener_schemes = tuple(opener_schemes)
        # MIME types (such as "text/csv" or "inode/directory") the recorder also handles.
        self.opener_types = tuple(opener_types)
        self.programs = []
        self.accessible = False
        self.portal_choosers = False
        self._stack = contextlib.ExitStack()

    # --- set-up -------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def _start(self):
        if not BIN.is_file():
            raise Failure("no program at %s (run make dev)" % BIN)
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="korvalun-e2e-"))
        self._stack.callback(self._remove_root)
        self.homes = desktop.make_homes(self.root)
        self.data_dir = self.homes["XDG_DATA_HOME"] / APP_ID
        self.cache_dir = self.homes["XDG_CACHE_HOME"] / APP_ID
        self.overlay = self.root / "site"
        self.overlay.mkdir()
        self.sanitizer_dir = self.root / "sanitizer"
        self.sanitizer_dir.mkdir()
        self.recorder_stderr = self.root / "notification-recorder.stderr"
        for path, text in self.pages.items():
            self.page(path, text)
        self._install_opener_recorder()

        self.display = None
        if self.with_display:
            screen = desktop.Xvfb(*self.screen)
            self.display = screen.start()
            self._stack.callback(screen.stop)
            if self.with_window_manager:
                manager = desktop.WindowManager(self.display, self.root / "window-manager")
                manager.start()
                self._stack.callback(manager.stop)
        if self.with_wayland:
            compositor = desktop.Weston(self.homes["XDG_RUNTIME_DIR"], *self.screen,
                                        log=self.root / "weston.log")
            self.wayland_socket = compositor.start()
            self._stack.callback(compositor.stop)
        bus = desktop.SessionBus()
        self.bus = bus.start()
        self._stack.callback(bus.stop)
        self._start_path = None
        self.standin = desktop.Standin(ORIGIN, CERT_DIR, [self.overlay], self.root / "standin.log")
        self.standin.start()
        self._stack.callback(lambda: self.standin.stop())

    def _install_opener_recorder(self):
        """Makes a recorder the default handler of each scheme in opener_schemes; every other
        scheme has none. The system's data folders are offered without their applications
        folder, so that no handler installed on the machine can answer instead."""
        self.opened_path = self.root / "opened.jsonl"
        apps = self.homes["XDG_DATA_HOME"] / "applications"
        apps.mkdir(parents=True)
        types = ["x-scheme-handler/" + s for s in self.opener_schemes] + list(self.opener_types)
        (apps / "korvalun-e2e-recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=KorvaLUN e2e opener recorder\n"
            "Exec=%s %s %s %%u\nMimeType=%s\nNoDisplay=true\n"
            % (desktop.PYTHON, desktop.HERE / "recorder.py", self.opened_path,
               "".join(t + ";" for t in types)))
        (self.homes["XDG_CONFIG_HOME"] / "mimeapps.list").write_text(
            "[Default Applications]\n"
            + "".join("%s=korvalun-e2e-recorder.desktop\n" % t for t in types))
        self.system_data = self.root / "system-data"
        self.system_data.mkdir()
        for base in ("/usr/local/share", "/usr/share"):
            for entry in sorted(pathlib.Path(base).glob("*")):
                target = self.system_data / entry.name
                if entry.name != "applications" and not target.exists():
                    target.symlink_to(entry)
        (self.root / "system-config").mkdir()

    def __exit__(self, kind, value, trace):
        for program in self.programs:
            program.stop()
        # The programs' own output is short and tells most about a failure; ctest shows it
        # only for failing tests. The server log only helps when the harness itself failed.
        sys.stderr.write(self.diagnostics(with_log=kind is not None))
        reports = self.sanitizer_reports()
        self._stack.close()
        # A sanitizer's report fails the test even when the program went on to end with the
        # status the test expected, or the test looked only at the page: the first error
        # ended that process, and whatever the test saw after it was not the program's work.
        if reports and kind is None:
            raise Failure("a sanitizer reported an error (see above): %s"
                          % ", ".join(p.name for p in reports))
        return False

    def _remove_root(self):
        if os.environ.get("KORVALUN_E2E_KEEP"):
            sys.stderr.write("e2e: kept %s\n" % self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def sanitizer_reports(self):
        """Where the sanitizers reported something: the report files that are not empty
        (asan.PID) and the standard error files with a report of UndefinedBehaviorSanitizer."""
        folder = getattr(self, "sanitizer_dir", None)
        if not SANITIZED or folder is None or not folder.is_dir():
            return []
        found = [p for p in sorted(folder.iterdir()) if p.stat().st_size > 0]
        for path in [p.stderr_path for p in self.programs] + [self.recorder_stderr]:
            if path.exists() and UBSAN_REPORT.search(path.read_text(errors="replace")):
                found.append(path)
        return found

    def diagnostics(self, tail=4000, with_log=True):
        """The ends of every program's output and of the server log, and every sanitizer
        report in full, for failure messages."""
        parts = []
        for program in self.programs:
            for label, path in (("stdout", program.stdout_path), ("stderr", program.stderr_path)):
                text = path.read_text(errors="replace") if path.exists() else ""
                if text.strip():
                    parts.append("--- %s %s ---\n%s\n" % (path.stem, label, text[-tail:]))
        for path in self.sanitizer_reports():
            if path.parent == self.sanitizer_dir:
                parts.append("--- sanitizer report %s ---\n%s\n"
                             % (path.name, path.read_text(errors="replace")))
        log = self.root / "standin.log"
        if with_log and log.exists():
            parts.append("--- stand-in log ---\n%s\n" % log.read_text(errors="replace")[-tail:])
        return "".join(parts)

    # --- pages and the report board -----------------------------------------------------------

    def page(self, path, text):
        """Serves text at path (a request path such as "/korvalun/e2e/a.html")."""
        file = self.overlay / path.lstrip("/")
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text, encoding="utf-8")

    def url(self, path):
        return ORIGIN + path

    def report(self, key, timeout=START_TIMEOUT, index=0):
        """The report number index (from 0) posted under key; Failure if none came in time
        (timeout scaled by SLOWDOWN)."""
        # The stand-in holds one request for at most 55 s; a longer wait asks again.
        deadline = time.monotonic() + scaled(timeout)
        while True:
            left = deadline - time.monotonic()
            reports = self.standin.reports(key, count=index + 1, wait=max(left, 0))
            if len(reports) > index:
                return reports[index]
            if left <= 0:
                raise Failure("no report %r (#%d) within %d s" % (key, index, scaled(timeout)))

    def reports(self, key):
        """Every report posted under key so far."""
        return self.standin.reports(key)

    def signal(self, key, value=True):
        """Posts value under key for pages waiting with standin.waitSignal(key)."""
        self.standin.signal(key, value)

    def opened(self):
        """The addresses handed to the desktop's default applications so far, in order."""
        if not self.opened_path.exists():
            return []
        return [json.loads(line) for line in self.opened_path.read_text().splitlines() if line]

    # --- the program --------------------------------------------------------------------------

    def env(self, display=True):
        """The environment the program runs in (display=False leaves DISPLAY unset)."""
        env = desktop.program_env(os.environ, self.display if display else None, self.bus,
                                  self.homes)
        if self.wayland_socket:
            env.pop("DISPLAY", None)
            env.update(GDK_BACKEND="wayland", WAYLAND_DISPLAY=self.wayland_socket)
        env["XDG_DATA_DIRS"] = str(self.system_data)
        env["XDG_CONFIG_DIRS"] = str(self.root / "system-config")
        if SANITIZED:
            env.update(sanitizer_env(self.sanitizer_dir))
        if self.accessible:
            # The toolkit's accessibility bridge, which every other test leaves out.
            env.pop("NO_AT_BRIDGE", None)
            env.pop("GTK_A11Y", None)
        if self.portal_choosers:
            # As inside a sandbox: the toolkit's choosers go to the portal.
            env["GTK_USE_PORTAL"] = "1"
        return env

    def set_start(self, path):
        """While path is set, /korvalun and /korvalun/ redirect to it; None ends that."""
        self._start_path = path
        self.standin.set_start(path)

    # --- the stand-in going away and coming back ----------------------------------------------

    def stop_standin(self):
        """Stops the stand-in server: its port refuses connections until start_standin()."""
        self.standin.stop()

    def start_standin(self, cert_dir=None):
        """Starts the stand-in again on the same port, with the same pages and start path;
        cert_dir serves another certificate (see untrusted_cert_dir). Earlier reports are gone."""
        self.standin = desktop.Standin(ORIGIN, cert_dir or CERT_DIR, [self.overlay],
                                       self.root / "standin.log")
        self.standin.start()
        if self._start_path is not None:
            self.standin.set_start(self._start_path)

    def untrusted_cert_dir(self):
        """A folder with a fresh certificate for the same host, which the program does not
        trust (it trusts only the test certificate it was built with)."""
        folder = self.root / "untrusted-cert"
        if not (folder / "cert.pem").exists():
            subprocess.run([str(desktop.HERE / "make-cert"), str(folder)], check=True)
        return folder

    def answer(self, path, status=200, headers=(), body="", hang=False, length=None,
               endless=None, delay=None):
        """Makes the stand-in answer path with exactly this; hang=True accepts the request
        and never answers it; a length above the body's size cuts the answer short; endless
        (bytes a second, 0 for as fast as it goes) sends zeros after the body with no end;
        delay (seconds) answers only that much later, then reports "answered PATH"."""
        self.standin.answer(path, status=status, headers=headers, body=body, hang=hang,
                            length=length, endless=endless, delay=delay)

    def serve(self, path):
        """Serves path normally again after answer()."""
        self.standin.serve(path)

    def launch(self, start=None, args=(), env=None, name=None):
        """Starts the program; start (a path on the hosted origin) makes /korvalun redirect
        there (see set_start), None serves the demo page. Returns the Program."""
        self.set_start(start)
        program = Program(self, args, env or self.env(),
                          name or "program%d" % (len(self.programs) + 1))
        self.programs.append(program)
        return program

    def run(self, args=(), env=None, timeout=START_TIMEOUT):
        """Runs the program to its end; returns the Program (status, stdout(), stderr())."""
        program = self.launch(args=args, env=env)
        if program.wait(timeout) is None:
            program.stop()
            raise Failure("the program did not end within %d s" % scaled(timeout))
        return program

    # --- the window ---------------------------------------------------------------------------

    def geometry(self, wid):
        return desktop.geometry(self.display, wid)

    def screen_size(self):
        return desktop.screen_size(self.display)

    def title(self, wid):
        return desktop.title(self.display, wid)

    def wm_state(self, wid):
        """The window manager's _NET_WM_STATE atoms for the window (needs window_manager=True)."""
        return desktop.wm_state(self.display, wid)

    def size_hints(self, wid):
        return desktop.size_hints(self.display, wid)

    def icon_sizes(self, wid):
        return desktop.icon_sizes(self.display, wid)

    def windows(self):
        return desktop.find_windows(self.display)

    def change_wm_state(self, wid, add, first, second=None):
        desktop.change_wm_state(self.display, wid, add, first, second)

    def resize(self, wid, width, height):
        desktop.resize(self.display, wid, width, height)

    def click(self, wid, x, y):
        desktop.click(self.display, wid, x, y)

    def click_page(self, wid, x, y, scale=1):
        """A click at (x, y) below the window's header bar: the page's own CSS pixels while
        nothing else stands above it (a window menu, the find bar); at scale GDK_SCALE."""
        self.click(wid, x * scale, (y + HEADER_BAR) * scale)

    def screenshot(self, wid, path):
        return desktop.screenshot(self.display, wid, path)

    def screen_share(self, colour):
        """How much of the whole screen (a screenshot of the root window) shows exactly this
        colour ("#rrggbb"), from 0 (no pixel) to 1."""
        shot = self.root / ("screen-%d.png" % time.monotonic_ns())
        desktop.x_tool(self.display, "import", "-window", "root", "png:" + str(shot))
        code, out = desktop.x_tool(self.display, "convert", str(shot), "-fill", "black",
                                   "+opaque", colour, "-format", "%[fx:mean]", "info:")
        if code != 0:
            raise Failure("convert could not read the screenshot: " + out)
        return float(out.strip())

    def pixels(self, path, x, y, width, height):
        """The colours ("#rrggbb") of a rectangle of a screenshot, row by row."""
        return desktop.pixels(path, x, y, width, height)

    def key(self, wid, *keys):
        """Real key presses into the window, e.g. desk.key(wid, "F5") or "alt+Left"."""
        desktop.key(self.display, wid, *keys)

    def press_button(self, wid, x, y, button):
        """A real click of mouse button number button (8 back, 9 forward) at (x, y)."""
        desktop.press_button(self.display, wid, x, y, button)

    def press_button_page(self, wid, x, y, button):
        """press_button at (x, y) below the header bar, as click_page."""
        self.press_button(wid, x, y + HEADER_BAR, button)

    def drag(self, start, end, until=None, timeout=30):
        """A real drag with the left button from start to end (screen pixels); with until, the
        pointer stays moving by a pixel over end until until() is true, then is released."""
        desktop.drag(self.display, start, end, until=until, timeout=scaled(timeout))

    def wait_window(self, name, timeout=START_TIMEOUT):
        """The id of a visible window titled exactly name (a dialog, say); waits for it."""
        return desktop.wait_for_window(self.display, name=name, timeout=scaled(timeout))

    def start_notification_service(self, markup=False):
        """Starts the stand-in notification service on the desktop's bus (it records every
        notification; see notifications() and click_notification()); markup=True has it say
        that it reads markup in the body."""
        self.notifications_path = self.root / "notifications.jsonl"
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus)
        if SANITIZED:
            # The recorder is built with the program's sanitizers: its reports count too.
            env.update(sanitizer_env(self.sanitizer_dir))
        with open(self.recorder_stderr, "wb") as err:
            service = desktop.Process([str(NOTIFICATION_RECORDER), *(["--markup"] if markup else []),
                                       str(self.notifications_path)],
                                      env=env, stdout=subprocess.DEVNULL, stderr=err)
        self._stack.callback(service.stop)
        wait_until(lambda: self.notifications_path.exists(), 30,
                   what="the notification service")

    def accessible_tree(self, app=APP_ID):
        """The accessible tree of the application (the toolkit names it by its program name),
        as a screen reader reads it: a list of {depth, role, name, x, y, width, height, keys}
        in order (needs start_accessibility)."""
        result = subprocess.run([str(A11Y_READER), "tree", app], env=self.accessibility_env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                timeout=60)
        return [json.loads(line) for line in result.stdout.splitlines() if line]

    def announcements(self):
        """What the applications asked screen readers to say, in order."""
        lines = self.announcements_path.read_text().splitlines()
        return [json.loads(line)["text"] for line in lines if line]

    def start_secret_service(self):
        """Starts a stand-in for the desktop's keyring (org.freedesktop.secrets) on the
        desktop's bus; it refuses and records every call (see secret_calls())."""
        self.secrets_path = self.root / "secrets.jsonl"
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus)
        if SANITIZED:
            env.update(sanitizer_env(self.sanitizer_dir))
        with open(self.root / "secret-service.stderr", "wb") as err:
            service = desktop.Process([str(SECRET_SERVICE), str(self.secrets_path)], env=env,
                                      stdout=subprocess.DEVNULL, stderr=err)
        self._stack.callback(service.stop)
        wait_until(lambda: self.secrets_path.exists(), 30, what="the secret service")

    def secret_calls(self):
        """Every call the stand-in keyring received so far: {sender, path, interface,
        method}."""
        lines = self.secrets_path.read_text().splitlines()
        return [c for c in map(json.loads, lines) if "method" in c]

    def notifications(self):
        """Every Notify call the service received so far: {app_name, app_icon, summary, body,
        actions, desktop_entry, replaces_id, id}."""
        lines = self.notifications_path.read_text().splitlines()
        return [n for n in map(json.loads, lines) if "summary" in n]

    def closed_notifications(self):
        """The ids the program asked the service to close (CloseNotification), in order."""
        lines = self.notifications_path.read_text().splitlines()
        return [n["closed"] for n in map(json.loads, lines) if "closed" in n]

    def click_notification(self, notification_id):
        """Clicks a notification as a user clicks its bubble (the service's "default" action)."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications", "--method",
                        "org.freedesktop.Notifications.Click", str(notification_id)],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def forge_notification_click(self, notification_id):
        """Sends the service's "clicked" signal (ActionInvoked, "default") from another
        connection on the bus, as any program there can."""
        subprocess.run(["gdbus", "emit", "--session", "--object-path",
                        "/org/freedesktop/Notifications", "--signal",
                        "org.freedesktop.Notifications.ActionInvoked", str(notification_id),
                        "'default'"],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=True)

    def start_portal(self, color_scheme=0):
        """Starts a stand-in for the desktop portal's settings on the desktop's bus
        (tools/portal-settings), offering org.freedesktop.appearance color-scheme: 0 no
        preference, 1 dark, 2 light."""
        ready = self.root / "portal.ready"
        service = desktop.Process([str(PORTAL_SETTINGS), str(ready), str(color_scheme)],
                                  env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(service.stop)
        wait_until(ready.exists, 30, what="the portal stand-in")

    def start_portal_file_chooser(self):
        """Starts a stand-in for the desktop portal's file chooser on the desktop's bus
        (tools/portal-file-chooser), whose dialogs would be another process's: programs
        launched afterwards open their file choosers there (GTK_USE_PORTAL=1). Nobody chooses
        in it. Returns a function giving the calls it got so far ("OpenFile TITLE",
        "Close")."""
        calls = self.root / "portal-file-chooser.calls"
        service = desktop.Process([str(PORTAL_FILE_CHOOSER), str(calls)],
                                  env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(service.stop)
        wait_until(calls.exists, 30, what="the portal's file chooser stand-in")
        self.portal_choosers = True
        return lambda: [line for line in calls.read_text().splitlines() if line != "ready"]

    def start_accessibility(self):
        """Starts the accessibility bus (AT-SPI) of this desktop: programs launched afterwards
        take part in it, as under a desktop with a screen reader. Its socket lives in the
        desktop's own runtime folder, never in the shared one of the account running the
        tests, where another test's bus would meet it."""
        if not ACCESSIBILITY_BUS.exists():
            raise unittest.SkipTest("no accessibility bus: at-spi2-core is not installed")
        env = self.accessibility_env()
        bus = desktop.Process([str(ACCESSIBILITY_BUS), "--launch-immediately"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(bus.stop)

        def answering():
            done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                                   "--object-path", "/org/a11y/bus", "--method",
                                   "org.a11y.Bus.GetAddress"], env=env, capture_output=True,
                                  text=True, timeout=30)
            return str(self.homes["XDG_RUNTIME_DIR"]) in done.stdout
        wait_until(answering, 30, what="the accessibility bus")
        # What applications ask screen readers to say, recorded (see announcements()).
        self.announcements_path = self.root / "announcements.jsonl"
        listener = desktop.Process([str(A11Y_READER), "listen", str(self.announcements_path)],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(listener.stop)
        wait_until(self.announcements_path.exists, 30, what="the announcement listener")
        self.accessible = True

    def accessibility_env(self):
        return dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus, DISPLAY=self.display,
                    XDG_RUNTIME_DIR=str(self.homes["XDG_RUNTIME_DIR"]))

    def accessibility_client(self):
        """A screen reader's stand-in on the accessibility bus (start_accessibility() first),
        which holds what it found: see tools/standin/accessibility_client.py. Returns a
        function that sends it one command (a dict) and gives its answer."""
        client = desktop.Process(["/usr/bin/python3",
                                  str(desktop.HERE / "accessibility_client.py")],
                                 env=self.accessibility_env(), stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def stop():
            client.stop()
            client.popen.stdin.close()
            client.popen.stdout.close()
        self._stack.callback(stop)

        def ask(**command):
            client.popen.stdin.write((json.dumps(command) + "\n").encode())
            client.popen.stdin.flush()
            line = client.popen.stdout.readline()
            if not line:
                raise Failure("the accessibility client ended")
            return json.loads(line)
        return ask

    def start_session_standin(self, kind="logind", session="c7"):
        """Starts a stand-in for logind (kind "logind": org.freedesktop.login1, whose
        GetSession and GetSessionByPID answer /org/freedesktop/login1/session/SESSION, and
        GNOME Shell's org.gnome.ScreenSaver) or the screensaver ("screensaver":
        org.freedesktop.ScreenSaver) on the desktop's bus. The
        program takes it for the system's logind when its DBUS_SYSTEM_BUS_ADDRESS is
        desk.bus. Returns a function that gives the calls it has answered, one text each
        ("GetSession ('c7',)")."""
        calls = self.root / ("%s.calls" % kind)
        service = desktop.Process([str(SESSION_STANDIN), kind, str(calls), session],
                                  env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(service.stop)
        wait_until(calls.exists, 30, what="the %s stand-in" % kind)
        return lambda: [line for line in calls.read_text().splitlines() if line != "ready"]

    def session_signal(self, method, *arguments):
        """Makes the session stand-in send a signal: ("EmitLock", "'c7'") is logind's Lock for
        session c7, ("EmitPrepareForSleep", "true") its PrepareForSleep(true),
        ("EmitActiveChanged", "true") the screensaver's ActiveChanged(true); GNOME Shell's
        own lock, which sends no Lock: ("EmitLockedHint", "'c7'", "true") the session's
        PropertiesChanged of LockedHint, ("EmitGnomeActiveChanged", "true") GNOME's
        ActiveChanged, ("EmitGnomeLock", "'c7'") both, as GNOME Shell sends them."""
        logind = method != "EmitActiveChanged"
        name = "org.freedesktop.login1" if logind else "org.freedesktop.ScreenSaver"
        path = "/org/freedesktop/login1" if logind else "/org/freedesktop/ScreenSaver"
        interface = "org.freedesktop.login1.Manager" if logind else name
        subprocess.run(["gdbus", "call", "--session", "--dest", name, "--object-path", path,
                        "--method", "%s.%s" % (interface, method), *arguments],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=True)

    def set_portal_color_scheme(self, value):
        """Changes the portal's color-scheme, as the user flipping the desktop's dark switch."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                        "--object-path", "/org/freedesktop/portal/desktop", "--method",
                        "org.freedesktop.portal.Settings.SetColorScheme", "uint32 %d" % value],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=True)

    def gapplication_action(self, action):
        """`gapplication action <id> <action>` on the desktop's bus, as a desktop or a user's
        shell reaches a running application's action."""
        return subprocess.run(["gapplication", "action", APP_ID, action],
                              env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=30)

    def focused(self):
        """The id of the window that has the keyboard focus."""
        _, out = desktop.x_tool(self.display, "xdotool", "getwindowfocus")
        return int(out.strip()) if out.strip().isdigit() else None

    def focus_root(self):
        """Takes the keyboard focus away from every window (to the screen's root)."""
        _, root = desktop.x_tool(self.display, "xdotool", "search", "--maxdepth", "0", "")
        desktop.x_tool(self.display, "xdotool", "windowfocus", root.split()[0])

    def activate(self, action):
        """Activates one of the program's application actions ("quit") over the session bus,
        as a desktop shell's menu does: GtkApplication offers them there."""
        subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID,
                        "--object-path", "/" + APP_ID.replace(".", "/"),
                        "--method", "org.gtk.Actions.Activate", action, "[]", "{}"],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def activate_application(self):
        """Activates the application over the session bus, as starting it again does."""
        subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID,
                        "--object-path", "/" + APP_ID.replace(".", "/"),
                        "--method", "org.gtk.Application.Activate", "{}"],
                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def windows_named(self, name):
        """Ids of the visible windows titled exactly name."""
        return desktop.find_windows(self.display, name)

    # Both spellings read naturally at the call site; one definition.
    keys = key

    def type(self, wid, text):
        """Gives wid the keyboard focus and types text as real key presses."""
        desktop.focus(self.display, wid)
        desktop.x_tool(self.display, "xdotool", "type", "--delay", "20", text)


def main():
    """Runs the unittest cases of the calling test file, verbosely."""
    unittest.main(module="__main__", verbosity=2)


def envelope(value):
    """The bridge's answer to a raw message, decoded: the shell replies with the envelope's
    JSON text ({"ok":true,"value":…} or {"ok":false,"error":"…"}); anything else as it is."""
    if isinstance(value, str):
        try:
            return json.loads(value)
        except ValueError:
            return value
    return value
