#!/usr/bin/python3
"""Responsiveness under attack: a trivial call's round trip while a page attacks, beside the
same call at rest, in one running program.

    bench/responsive/run BUILD_DIR [--rounds N] [--batches N] [--calls N] [--json FILE]
                         [--attack NAME]...

The program loads bench/responsive/page.html from the stand-in. For each round and each
attack, the page times batches of awaited `app.version` calls at rest, then the same batches
while the attack loops beside them in the same page (its calls awaited one after the other,
as a page would make them):

  icons      image.from_bytes of a 4096 x 4096 PNG, menu.new_icon_item, resource.close(image)
  emit       200 listeners, then event.emit of a 4 MiB payload, again and again
  listeners  listeners added until refused, then a 4 MiB event to all of them
  rgba       image.rgba of a 4096 x 4096 image
  menu       the window menu filled with items of the longest allowed text (1000, or as many
             as the budgets allow) before the clock starts, then each item in turn retitled
             and moved to the end of the menu
  menushort  the same with texts of 200 characters (what a menu shows of any text), so that
             1000 items fit in every budget

  large      menu.new_item of a 6 MiB text, which the text budget refuses, again and again
  huge       the same with a 9 MiB text, past the message limit

and prints, per attack, the median time per call at rest and under attack and their ratio
(the median over the rounds of the ratio within each round), and how the attack's own calls
were answered. WebKit coarsens performance.now() to 1 ms, so calls are timed in batches.

The page's calls are handled in the order the page sent them, so its trivial call waits for
the attack's call before it, wherever that one is read. After the page's batches, while the
attack still runs, the driver therefore also times calls of its own to the window over the
session bus (`org.gtk.Actions.List`, over one connection held for the whole run, one every
50 ms for 3 s): they wait for nothing but the interface thread. Their mean and worst time are
printed beside the page's figures.
"""

import argparse
import json
import os
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = HERE.parent.parent
sys.path.insert(0, str(SOURCE_DIR / "tools" / "standin"))

import desktop  # noqa: E402

ORIGIN = os.environ.get("KORVALUN_HOSTED_ORIGIN", desktop.DEFAULT_ORIGIN).rstrip("/")
PAGE_PATH = "/korvalun/bench/responsive.html"
ATTACKS = ("icons", "emit", "listeners", "rgba", "menu", "menushort", "large", "huge")
APP_ID = "eu.talvennock.korvalun"


class Bench:
    def __init__(self, args):
        self.args = args
        self.program = pathlib.Path(args.build_dir).resolve() / "korvalun"
        if not self.program.is_file():
            sys.exit("responsive: %s is missing (build it first)" % self.program)
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="korvalun-responsive-"))
        self.step = 0
        self.connection = None

    def __enter__(self):
        page = self.root / "site" / PAGE_PATH.lstrip("/")
        page.parent.mkdir(parents=True)
        shutil.copy(HERE / "page.html", page)
        self.screen = desktop.Xvfb()
        display = self.screen.start()
        self.bus = desktop.SessionBus()
        bus = self.bus.start()
        self.standin = desktop.Standin(ORIGIN, SOURCE_DIR / "build" / "standin-cert",
                                       [self.root / "site"])
        self.standin.start()
        self.standin.set_start(PAGE_PATH)
        self.bus_address = bus
        env = desktop.program_env(os.environ, display, bus,
                                  desktop.make_homes(self.root / "homes"))
        self.log = self.root / "program.log"
        with open(self.log, "wb") as log:
            self.process = desktop.Process([str(self.program)], env=env, stdout=log, stderr=log)
        ready = self.standin.reports("ready", wait=60)
        if not ready or not ready[0].get("bridge"):
            raise desktop.Failure("the page did not come up: %s" % ready)
        return self

    def __exit__(self, *exc):
        desktop.stop_all(self.process.stop, self.standin.stop, self.bus.stop, self.screen.stop)
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def run(self, attack):
        """One step of the page: per-call ms of each batch, and the attack's own answers."""
        key = "step%d" % self.step
        self.step += 1
        started = time.monotonic()
        self.standin.signal(key, {"attack": attack, "batches": self.args.batches,
                                  "calls": self.args.calls})
        bus = self.wait_report(key + "-bus", attack, started)
        # Paced rather than back to back, so that the calls sample the interface thread across
        # the attack's cycle instead of crowding into one gap between its messages.
        bus_ms = []
        end = time.monotonic() + self.args.bus_seconds
        while time.monotonic() < end:
            t0 = time.monotonic()
            self.bus_call()
            bus_ms.append((time.monotonic() - t0) * 1000)
            time.sleep(max(0.0, self.args.bus_interval - (time.monotonic() - t0)))
        self.standin.signal(key + "-bus-done", True)
        answer = self.wait_report(key, attack, started)
        answer["bus"] = bus_ms
        answer["seconds"] = time.monotonic() - started
        return answer

    def bus_call(self):
        """One call that the window's interface thread answers: its application's actions."""
        if self.connection is None:
            import gi  # Debian's python3-gi; only this benchmark needs it
            gi.require_version("Gio", "2.0")
            from gi.repository import Gio, GLib
            self.glib = GLib
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                     Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self.connection = Gio.DBusConnection.new_for_address_sync(
                self.bus_address, flags, None, None)
            self.gio = Gio
        self.connection.call_sync(APP_ID, "/" + APP_ID.replace(".", "/"), "org.gtk.Actions",
                                  "List", None, self.glib.VariantType("(as)"),
                                  self.gio.DBusCallFlags.NONE, self.args.timeout * 1000, None)

    def wait_report(self, key, attack, started):
        # The stand-in holds one request for at most a minute: ask again until the timeout.
        answers = []
        while not answers and time.monotonic() - started < self.args.timeout:
            answers = self.standin.reports(key, wait=self.args.timeout)
        if not answers:
            alive = self.process.poll() is None
            raise desktop.Failure("%s: no answer within %d s (program %s; see %s)" % (
                attack, self.args.timeout, "running" if alive else "ended", self.log))
        return answers[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--batches", type=int, default=10, help="timed batches per side")
    parser.add_argument("--calls", type=int, default=20, help="calls per timed batch")
    parser.add_argument("--bus-seconds", type=float, default=3.0,
                        help="how long session-bus calls are timed per side, after the page's "
                             "batches")
    parser.add_argument("--bus-interval", type=float, default=0.05,
                        help="seconds from the start of one session-bus call to the next")
    parser.add_argument("--timeout", type=int, default=300, help="seconds a step may take")
    parser.add_argument("--attack", action="append", choices=ATTACKS,
                        help="run only these attacks (repeatable)")
    parser.add_argument("--json", help="also write every measurement to this file")
    args = parser.parse_args()
    attacks = args.attack or list(ATTACKS)

    rows = {a: [] for a in attacks}
    with Bench(args) as bench:
        for round_no in range(args.rounds):
            for attack in attacks:
                rest = bench.run(None)
                under = bench.run(attack)
                rows[attack].append({"rest": rest, "attack": under})
                print("round %d %-9s rest %.3f ms, under attack %.3f ms, ratio %.2f; "
                      "bus mean rest %.1f ms, under attack %.1f ms, ratio %.2f" % (
                          round_no + 1, attack, statistics.median(rest["perCall"]),
                          statistics.median(under["perCall"]),
                          statistics.median(under["perCall"]) /
                          statistics.median(rest["perCall"]),
                          statistics.mean(rest["bus"]), statistics.mean(under["bus"]),
                          statistics.mean(under["bus"]) / statistics.mean(rest["bus"])),
                      flush=True)
        alive = bench.process.poll() is None

    print()
    print("app.version per call, median of %d batches of %d calls; ratio = median over %d "
          "rounds of attack / rest" % (args.batches, args.calls, args.rounds))
    print("session-bus calls: mean ms at rest and under attack, ratio = median over the rounds")
    print("  %-9s %10s %14s %7s %10s %9s %9s %7s %8s  %s" % (
        "attack", "rest ms", "under attack", "ratio", "max batch", "bus rest", "bus att.",
        "ratio", "bus max", "the attack's own answers"))
    for attack in attacks:
        rest = [statistics.median(r["rest"]["perCall"]) for r in rows[attack]]
        under = [statistics.median(r["attack"]["perCall"]) for r in rows[attack]]
        # The session-bus calls by their mean: the interface thread's share of time held.
        bus_rest = [statistics.mean(r["rest"]["bus"]) for r in rows[attack]]
        bus_under = [statistics.mean(r["attack"]["bus"]) for r in rows[attack]]
        bus_worst = max(max(r["attack"]["bus"]) for r in rows[attack])
        worst = max(max(r["attack"]["perCall"]) for r in rows[attack])
        answers = {}
        for r in rows[attack]:
            for text, n in r["attack"].get("answers", {}).items():
                answers[text] = answers.get(text, 0) + n
        print("  %-9s %10.3f %14.3f %7.2f %10.3f %9.1f %9.1f %7.2f %8.0f  %s" % (
            attack, statistics.median(rest), statistics.median(under),
            statistics.median([u / r for u, r in zip(under, rest)]), worst,
            statistics.median(bus_rest), statistics.median(bus_under),
            statistics.median([u / r for u, r in zip(bus_under, bus_rest)]), bus_worst,
            "; ".join("%d× %s" % (n, text[:90]) for text, n in sorted(answers.items()))))
    print("  the program %s" % ("was still running at the end" if alive else "had ended"))
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(rows, indent=1))
    return 0 if alive else 1


if __name__ == "__main__":
    sys.exit(main())
