#!/usr/bin/python3
"""Whole-program benchmarks: KorvaLUN beside a bare WebKitGTK window, in the same run.

    bench/whole/run BUILD_DIR [--runs N] [--calls N] [--rest S] [--json FILE]
                    [--variant ARGS]... [--same-settings] [--parts [NAME,...]]

For every round it starts, one after the other and each with an empty profile (fresh HOME and
XDG folders), the program and the baseline (bench/baseline), both loading the hosted start
address on the stand-in, which sends them to the benchmark page. It measures

  start-up   from just before the process is started to the page's load event, as the page
             reports it (both clocks are the wall clock of this machine);
  memory     after the load and a rest, the proportional set size (Pss in smaps_rollup)
             summed over the process and all its descendants: web, network and sandbox
             helper processes;
  timeline   where the start-up goes, from the page's own timings: process start to the
             navigation's start (toolkit, window, web processes), the redirect and the
             request, the answer, the document's parsing and scripts up to DOMContentLoaded,
             and on to the load event;
  bridge     with the program and the baseline (--echo: a bare script message handler that
             answers text at once, the engine's own floor) running side by side, batches of
             awaited calls of a trivial granted command ("app.version") taken in turn from
             one and the other, so that the machine's load of the moment hits both alike;
             then batches of storage_info in turn with batches of the trivial command;

and prints the medians over the rounds and the ratios program / baseline. The order inside
a round alternates, so that a drift of the machine's load hits both sides alike. Each
--variant adds a third side to every round: the baseline with those arguments (an engine
setting under test, such as --cache-model=viewer, or an environment variable such as
WEBKIT_DISABLE_DMABUF_RENDERER=1), reported as a ratio to the plain baseline. Ratios are
medians of the ratios within each round, which cancels most of the machine's drift.
--same-settings adds the variant with the program's own engine settings: the DMABUF decision
it makes on this machine, its sandbox and its cache model; the program's own cost is its
ratio to that side.
--parts adds, for each part the window makes at start (or each one named), the program
started without it (KORVALUN_BENCH_WITHOUT, read by a build of the bench preset only), and
prints the cost table: what each part adds to the start-up and to the window process's PSS,
as medians of the per-round ratios of the full program to the program without it.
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
PAGE_PATH = "/korvalun/bench/page.html"
START_TIMEOUT = 60


def descendants(root_pid):
    """root_pid and every process below it, from the parent links in /proc."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name is in parentheses and may contain spaces: split after it.
        fields = stat[stat.rfind(")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def process_name(pid):
    try:
        return pathlib.Path("/proc/%d/comm" % pid).read_text().strip()
    except OSError:
        return "?"


def rollup(pid):
    """The memory figures of /proc/PID/smaps_rollup in KiB, {"Pss": ..., "Pss_Anon": ...};
    empty if the process is gone."""
    figures = {}
    try:
        for line in pathlib.Path("/proc/%d/smaps_rollup" % pid).read_text().splitlines():
            name, _, rest = line.partition(":")
            if rest.strip().endswith("kB"):
                figures[name] = int(rest.split()[0])
    except OSError:
        pass
    return figures


def pss_kib(pid):
    return rollup(pid).get("Pss", 0)


def tree_pss(root_pid):
    """(total PSS in KiB, {process name: KiB}) over the process tree."""
    parts = {}
    for pid in descendants(root_pid):
        name = process_name(pid)
        parts[name] = parts.get(name, 0) + pss_kib(pid)
    return sum(parts.values()), parts


# The engine's switch for its DMABUF renderer, which the program sets on some machines.
DMABUF_VARIABLE = "WEBKIT_DISABLE_DMABUF_RENDERER"

# The parts the window makes at start that a bench build can leave out, in the table's order.
PARTS = ("spelling", "color_scheme", "lock", "menu", "notifications", "downloads", "drops",
         "translations", "icons")
WITHOUT_VARIABLE = "KORVALUN_BENCH_WITHOUT"


def without(part):
    """The name of the side that is the program started without the part."""
    return "korvalun without " + part


def beside(build):
    """The name of the side that is another build's program (an earlier commit, say)."""
    return "korvalun of " + build


def switches_built(build):
    """Whether the build reads the part switches (the bench preset's option)."""
    try:
        cache = (build / "CMakeCache.txt").read_text()
    except OSError:
        return False
    return any(line.split("=", 1)[-1].strip().upper() in ("ON", "1", "TRUE", "YES")
               for line in cache.splitlines()
               if line.startswith("KORVALUN_BENCH_SWITCHES:"))


PHASES = (("process start to navigation start", "started", "navigation"),
          ("navigation start to request start", "navigation", "fetch"),
          ("request start to answer end", "fetch", "response"),
          ("answer end to DOMContentLoaded", "response", "dom"),
          ("DOMContentLoaded to load", "dom", "t"))


def engine_settings(program_pid):
    """The baseline's arguments for the engine settings that the running program made. The
    sandbox and the cache model are the program's fixed choices; the graphics decision
    depends on the machine, so it is read from what the program's network process inherited,
    rather than decided a second time here."""
    settings = ["--sandbox", "--cache-model=browser"]
    for pid in descendants(program_pid):
        if process_name(pid) != "WebKitNetworkPr":
            continue
        environ = pathlib.Path("/proc/%d/environ" % pid).read_bytes().split(b"\0")
        chosen = [v.decode() for v in environ if v.startswith(DMABUF_VARIABLE.encode() + b"=")]
        return " ".join(chosen + settings)
    raise desktop.Failure("the program's network process was not found")


def start_desk(bench, page_file, page_path):
    """What a benchmark's programs run on, as the bench's screen, display, bus, bus_address
    and standin: a virtual screen, a session bus, and the stand-in serving page_file at
    page_path from a site folder in bench.root."""
    site = bench.root / "site"
    page = site / page_path.lstrip("/")
    page.parent.mkdir(parents=True)
    shutil.copy(page_file, page)
    bench.screen = desktop.Xvfb()
    bench.display = bench.screen.start()
    bench.bus = desktop.SessionBus()
    bench.bus_address = bench.bus.start()
    bench.standin = desktop.Standin(ORIGIN, SOURCE_DIR / "build" / "standin-cert", [site])
    bench.standin.start()


class Bench:
    def __init__(self, args):
        self.args = args
        build = pathlib.Path(args.build_dir).resolve()
        baseline = [str(build / "bench" / "baseline" / "bench_baseline"), ORIGIN + "/korvalun"]
        self.sides = {"korvalun": [str(build / "korvalun")], "baseline": baseline}
        self.side_env = {}
        for argv in self.sides.values():
            if not pathlib.Path(argv[0]).is_file():
                sys.exit("whole: %s is missing (build the benchmarks first)" % argv[0])
        for variant in args.variant:
            self.add_variant(variant)
        for other in getattr(args, "beside", None) or []:
            program = pathlib.Path(other).resolve() / "korvalun"
            if not program.is_file():
                sys.exit("whole: %s is missing (build it first)" % program)
            self.sides[beside(other)] = [str(program)]
        for part in getattr(args, "parts", None) or []:
            self.sides[without(part)] = self.sides["korvalun"]
            self.side_env[without(part)] = {WITHOUT_VARIABLE: part}
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="korvalun-bench-"))
        self.runs = 0

    def add_variant(self, variant):
        """A third side: the baseline with these arguments and VAR=value settings."""
        words = variant.split()
        self.sides[variant] = self.sides["baseline"] + [w for w in words if w.startswith("--")]
        self.side_env[variant] = dict(w.split("=", 1) for w in words
                                      if "=" in w and not w.startswith("--"))

    def same_settings(self):
        """The baseline's arguments for the engine settings the program makes on this machine,
        read from one start of the program."""
        process, _, _ = self.start("korvalun")
        try:
            return engine_settings(process.pid)
        finally:
            process.stop()

    def __enter__(self):
        start_desk(self, HERE / "page.html", PAGE_PATH)
        return self

    def __exit__(self, *exc):
        desktop.stop_all(self.standin.stop, self.bus.stop, self.screen.stop)
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def start(self, side, extra_args=(), env_extra=None):
        """One cold start of one side, up to its page's load: (process, run, result)."""
        self.runs += 1
        run = "run%d" % self.runs  # a plain word: it goes into a query and a folder name
        homes = desktop.make_homes(self.root / run)
        env = desktop.program_env(os.environ, self.display, self.bus_address, homes)
        env.update(self.side_env.get(side, {}))
        env.update(env_extra or {})
        self.standin.set_start(PAGE_PATH + "?run=" + run)
        log = open(self.root / (run + ".log"), "wb")
        started = time.time()
        process = desktop.Process(self.sides[side] + list(extra_args), env=env, stdout=log,
                                  stderr=log)
        log.close()
        try:
            loads = self.standin.reports("load-" + run, wait=START_TIMEOUT)
            if not loads:
                raise desktop.Failure("%s: no load report (see %s)" % (run, log.name))
        except BaseException:
            process.stop()
            raise
        marks = dict(loads[0], started=started * 1000.0)
        result = {"startup_ms": marks["t"] - marks["started"],
                  "phases": [marks[b] - marks[a] for _, a, b in PHASES]}
        return process, run, result

    def one(self, side):
        """Start-up and memory at rest of one cold start of one side."""
        process, _, result = self.start(side)
        try:
            time.sleep(self.args.rest)
            result["pss_kib"], result["pss_parts"] = tree_pss(process.pid)
            result["window_kib"] = pss_kib(process.pid)
            return result
        finally:
            process.stop()

    def batch(self, run, n, command, calls):
        """Runs batch n of calls of command in the page of run: ms per call."""
        self.standin.signal("batch%d-%s" % (n, run), {"command": command, "calls": calls})
        answers = self.standin.reports("batch%d-%s" % (n, run), wait=START_TIMEOUT)
        if not answers or "ms" not in answers[0] or answers[0]["failures"]:
            raise desktop.Failure("%s: batch %d of %s failed: %s" % (run, n, command, answers))
        return answers[0]["ms"] / calls

    def bridge(self):
        """The program and the bare handler side by side, batches taken in turn."""
        program, prun, _ = self.start("korvalun")
        try:
            echo, erun, _ = self.start("baseline", extra_args=["--echo"])
            try:
                checks = {}
                for run in (prun, erun):
                    self.standin.signal("batch0-%s" % run, {"command": "check"})
                    ready = self.standin.reports("batch0-%s" % run, wait=START_TIMEOUT)
                    if not ready or "error" in ready[0]:
                        raise desktop.Failure("%s: the bridge did not answer: %s" % (run, ready))
                    checks[run] = ready[0]
                pairs = max(1, self.args.calls // self.args.batch)
                done = {prun: 1, erun: 1}

                def take(run, command):
                    value = self.batch(run, done[run], command, self.args.batch)
                    done[run] += 1
                    return value

                def alternate(first, second):
                    """pairs of (first, second) per-call times, the order swapped each pair."""
                    out = []
                    for i in range(pairs):
                        if i % 2:
                            b = second()
                            a = first()
                        else:
                            a = first()
                            b = second()
                        out.append((a, b))
                    return out

                trivial = alternate(lambda: take(prun, "trivial"), lambda: take(erun, "trivial"))
                storage = alternate(lambda: take(prun, "storage"), lambda: take(prun, "trivial"))
                return {"checks": checks, "trivial_vs_echo": trivial,
                        "storage_vs_trivial": storage}
            finally:
                echo.stop()
        finally:
            program.stop()


def median(values):
    return statistics.median(values) if values else float("nan")


def print_cost_table(parts, med, ratio, startup, pss):
    """What each part adds: the full program against the program without it, in each round."""
    window = lambda r: r["window_kib"]  # noqa: E731
    print("  cost table: the full program / the program without the part, medians of the "
          "per-round ratios")
    print("    %-24s %9s %9s %12s %12s %12s" % ("", "start-up", "ms", "window PSS", "MiB",
                                               "tree PSS"))
    print("    %-24s %9.3f %9.0f %12.3f %12.1f %12.3f" % (
        "full program / bare", ratio("korvalun", "baseline", startup),
        med("korvalun", startup) - med("baseline", startup),
        ratio("korvalun", "baseline", window),
        (med("korvalun", window) - med("baseline", window)) / 1024,
        ratio("korvalun", "baseline", pss)))
    for part in parts:
        side = without(part)
        print("    %-24s %9.3f %9.0f %12.3f %12.1f %12.3f" % (
            part, ratio("korvalun", side, startup),
            med("korvalun", startup) - med(side, startup),
            ratio("korvalun", side, window),
            (med("korvalun", window) - med(side, window)) / 1024,
            ratio("korvalun", side, pss)))
    print("    (ms and MiB: differences of the medians; a ratio above 1 is what the part costs)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5, help="rounds (default %(default)s)")
    parser.add_argument("--calls", type=int, default=4000, help="bridge calls per command")
    # The page's clock ticks in whole milliseconds: 200 calls a batch read to 0.005 ms a call.
    parser.add_argument("--batch", type=int, default=200, help="calls per timed batch")
    parser.add_argument("--rest", type=float, default=3.0,
                        help="seconds between the load and the memory reading")
    parser.add_argument("--json", help="also write every measurement to this file")
    parser.add_argument("--variant", action="append", default=[],
                        help="also run the baseline with these arguments (repeatable)")
    parser.add_argument("--no-bridge", action="store_true", help="skip the bridge timings")
    parser.add_argument("--same-settings", action="store_true",
                        help="also run the baseline with the program's own engine settings, "
                             "as the program decides them on this machine")
    parser.add_argument("--beside", action="append", default=[],
                        help="also run the program of this other build, made for the same "
                             "origin (an earlier commit: before and after in the same rounds; "
                             "repeatable)")
    parser.add_argument("--parts", nargs="?", const=",".join(PARTS), default=None,
                        help="also start the program without each part (comma-separated, "
                             "default all of: %s) and print the cost table" % ", ".join(PARTS))
    args = parser.parse_args()
    if args.parts is not None:
        args.parts = [p for p in args.parts.split(",") if p]
        unknown = [p for p in args.parts if p not in PARTS]
        if unknown:
            parser.error("unknown part: %s" % ", ".join(unknown))
        if not switches_built(pathlib.Path(args.build_dir)):
            sys.exit("whole: %s does not read the part switches (configure it with the bench "
                     "preset, or -DKORVALUN_BENCH_SWITCHES=ON)" % args.build_dir)
    else:
        args.parts = []

    rows = {"korvalun": [], "baseline": []}
    rows.update({variant: [] for variant in args.variant})
    rows.update({without(part): [] for part in args.parts})
    rows.update({beside(other): [] for other in args.beside})
    bridge = None
    with Bench(args) as bench:
        # One start that is not counted: the first toolkit program on a new display probes
        # its GL visuals (and caches them on the display), and the first start reads the
        # libraries from disk; neither should fall on whichever side comes first.
        bench.start("baseline")[0].stop()
        if args.same_settings and args.runs > 0:
            variant = bench.same_settings()
            print("baseline with the program's engine settings: %s" % variant, flush=True)
            if variant not in rows:
                args.variant.append(variant)
                rows[variant] = []
                bench.add_variant(variant)
        for round_no in range(args.runs):
            order = (["korvalun", "baseline"] + args.variant + [beside(b) for b in args.beside] +
                     [without(p) for p in args.parts])
            if round_no % 2:
                order.reverse()
            for side in order:
                rows[side].append(bench.one(side))
            print("round %d: start-up %.0f / %.0f ms, PSS %.1f / %.1f MiB" % (
                round_no + 1, rows["korvalun"][-1]["startup_ms"],
                rows["baseline"][-1]["startup_ms"], rows["korvalun"][-1]["pss_kib"] / 1024,
                rows["baseline"][-1]["pss_kib"] / 1024), flush=True)
        if not args.no_bridge:
            bridge = bench.bridge()

    def med(side, pick):
        return median([pick(r) for r in rows[side]])

    def ratio(side, other, pick):
        return median([pick(a) / pick(b) for a, b in zip(rows[side], rows[other])])

    startup, pss = (lambda r: r["startup_ms"]), (lambda r: r["pss_kib"])
    if args.runs > 0:
        print()
        print("medians over %d rounds (korvalun / baseline = ratio)" % args.runs)
        print("  start-up to load event   %7.0f ms / %7.0f ms   ratio %.2f" % (
            med("korvalun", startup), med("baseline", startup),
            ratio("korvalun", "baseline", startup)))
        print("  PSS at rest (tree)       %7.1f MiB / %7.1f MiB ratio %.2f" % (
            med("korvalun", pss) / 1024, med("baseline", pss) / 1024,
            ratio("korvalun", "baseline", pss)))
        for variant in args.variant:
            print("  baseline %s: start-up %.0f ms, ratio %.2f to baseline; PSS %.1f MiB, %.2f" % (
                variant, med(variant, startup), ratio(variant, "baseline", startup),
                med(variant, pss) / 1024, ratio(variant, "baseline", pss)))
            print("    korvalun beside it: start-up ratio %.2f, PSS ratio %.2f" % (
                ratio("korvalun", variant, startup), ratio("korvalun", variant, pss)))
        window = lambda r: r["window_kib"]  # noqa: E731
        for other in args.beside:
            side = beside(other)
            print("  korvalun / %s: start-up ratio %.3f (%.0f / %.0f ms), window PSS %.3f, "
                  "tree PSS %.3f" % (side, ratio("korvalun", side, startup),
                                     med("korvalun", startup), med(side, startup),
                                     ratio("korvalun", side, window),
                                     ratio("korvalun", side, pss)))
        if args.parts:
            print_cost_table(args.parts, med, ratio, startup, pss)
        sides = list(rows)
        print("  start-up timeline, median ms: %s" % " / ".join(sides))
        for i, (name, _, _) in enumerate(PHASES):
            print("    %-36s %s" % (name, " / ".join(
                "%.0f" % med(side, lambda r, i=i: r["phases"][i]) for side in sides)))
        for side in sides:
            parts = rows[side][-1]["pss_parts"]
            print("  last round's PSS by process, %s (MiB): %s" % (side, ", ".join(
                "%s %.1f" % (k, v / 1024) for k, v in sorted(parts.items()))))
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps({"rounds": rows, "bridge": bridge},
                                                      indent=1))
    if bridge is None:
        return 0
    trivial = bridge["trivial_vs_echo"]
    storage = bridge["storage_vs_trivial"]
    print("  bridge, side by side in %d pairs of batches of %d calls (answers: %s)" % (
        len(trivial), args.batch, ", ".join(
            "%s %s" % (k, v) for check in bridge["checks"].values() for k, v in check.items())))
    print("    app.version            median %.3f ms per call, p90 %.3f" % (
        median([a for a, _ in trivial]), sorted(a for a, _ in trivial)[
            int(0.9 * (len(trivial) - 1))]))
    print("    bare handler (echo)    median %.3f ms per call, p90 %.3f" % (
        median([b for _, b in trivial]), sorted(b for _, b in trivial)[
            int(0.9 * (len(trivial) - 1))]))
    print("    app.version / echo     median of pair ratios %.2f" % median(
        [a / b for a, b in trivial]))
    print("    storage_info           median %.3f ms per call" % median([a for a, _ in storage]))
    print("    storage_info / app.version  median of pair ratios %.2f" % median(
        [a / b for a, b in storage]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
