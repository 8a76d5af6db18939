#!/usr/bin/python3
"""Whole-program benchmarks: KorvaLUN beside a bare WebKitGTK window, in the same run.

    bench/whole/run BUILD_DIR [--runs N] [--calls N] [--rest S] [--json FILE]
                    [--variant ARGS]...

For every round it starts, one after the other and each with an empty profile (fresh HOME and
XDG folders), the program and the baseline (bench/baseline), both loading the hosted start
address on the stand-in, which sends them to the benchmark page. It measures

  start-up   from just before the process is started to the page's load event, as the page
             reports it (both clocks are the wall clock of this machine);
  memory     after the load and a rest, the proportional set size (Pss in smaps_rollup)
             summed over the process and all its descendants: web, network and sandbox
             helper processes;
  bridge     in the page, with performance.now(): N awaited calls one after the other of a
             trivial granted command ("app.version") and of storage_info; the baseline's
             floor is a bare script message handler that answers at once (--echo).

and prints the medians over the rounds and the ratios program / baseline. The order inside
a round alternates, so that a drift of the machine's load hits both sides alike. Each
--variant adds a third side to every round: the baseline with those arguments (an engine
setting under test, such as --cache-model=viewer, or an environment variable such as
WEBKIT_DISABLE_DMABUF_RENDERER=1), reported as a ratio to the plain baseline. Ratios are
medians of the ratios within each round, which cancels most of the machine's drift.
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


def pss_kib(pid):
    try:
        for line in pathlib.Path("/proc/%d/smaps_rollup" % pid).read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss(root_pid):
    """(total PSS in KiB, {process name: KiB}) over the process tree."""
    parts = {}
    for pid in descendants(root_pid):
        name = process_name(pid)
        parts[name] = parts.get(name, 0) + pss_kib(pid)
    return sum(parts.values()), parts


class Bench:
    def __init__(self, args):
        self.args = args
        build = pathlib.Path(args.build_dir).resolve()
        baseline = [str(build / "bench" / "baseline" / "bench_baseline"), ORIGIN + "/korvalun"]
        self.sides = {"korvalun": [str(build / "korvalun")], "baseline": baseline}
        self.side_env = {}
        for variant in args.variant:
            words = variant.split()
            self.sides[variant] = baseline + [w for w in words if w.startswith("--")]
            self.side_env[variant] = dict(w.split("=", 1) for w in words
                                          if "=" in w and not w.startswith("--"))
        for argv in self.sides.values():
            if not pathlib.Path(argv[0]).is_file():
                sys.exit("whole: %s is missing (build the benchmarks first)" % argv[0])
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="korvalun-bench-"))
        self.runs = 0

    def __enter__(self):
        site = self.root / "site"
        page = site / PAGE_PATH.lstrip("/")
        page.parent.mkdir(parents=True)
        shutil.copy(HERE / "page.html", page)
        self.screen = desktop.Xvfb()
        self.display = self.screen.start()
        self.bus = desktop.SessionBus()
        self.bus_address = self.bus.start()
        self.standin = desktop.Standin(ORIGIN, SOURCE_DIR / "build" / "standin-cert", [site])
        self.standin.start()
        return self

    def __exit__(self, *exc):
        for stop in (self.standin.stop, self.bus.stop, self.screen.stop):
            try:
                stop()
            except Exception:  # noqa: BLE001  (best effort on the way out)
                pass
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def one(self, side, extra_args=(), bridge=False):
        """One cold start of one side: a dict of what was measured."""
        self.runs += 1
        run = "run%d" % self.runs  # a plain word: it goes into a query and a folder name
        homes = desktop.make_homes(self.root / run)
        env = desktop.program_env(os.environ, self.display, self.bus_address, homes)
        env.update(self.side_env.get(side, {}))
        self.standin.set_start(PAGE_PATH + "?run=" + run)
        log = open(self.root / (run + ".log"), "wb")
        started = time.time()
        process = desktop.Process(self.sides[side] + list(extra_args), env=env, stdout=log,
                                  stderr=log)
        try:
            loads = self.standin.reports("load-" + run, wait=START_TIMEOUT)
            if not loads:
                raise desktop.Failure("%s: no load report (see %s)" % (run, log.name))
            result = {"startup_ms": loads[0]["t"] - started * 1000.0}
            time.sleep(self.args.rest)
            result["pss_kib"], result["pss_parts"] = tree_pss(process.pid)
            if bridge:
                self.standin.signal("bridge-" + run, self.args.calls)
                answers = self.standin.reports("bridge-" + run, wait=START_TIMEOUT)
                if not answers:
                    raise desktop.Failure("%s: no bridge report" % run)
                result["bridge"] = answers[0]
            return result
        finally:
            process.stop()
            log.close()


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5, help="rounds (default %(default)s)")
    parser.add_argument("--calls", type=int, default=2000, help="bridge calls per command")
    parser.add_argument("--rest", type=float, default=3.0,
                        help="seconds between the load and the memory reading")
    parser.add_argument("--json", help="also write every measurement to this file")
    parser.add_argument("--variant", action="append", default=[],
                        help="also run the baseline with these arguments (repeatable)")
    parser.add_argument("--no-bridge", action="store_true", help="skip the bridge timings")
    args = parser.parse_args()

    rows = {"korvalun": [], "baseline": [], "echo": []}
    rows.update({variant: [] for variant in args.variant})
    with Bench(args) as bench:
        for round_no in range(args.runs):
            order = ["korvalun", "baseline"] + args.variant
            if round_no % 2:
                order.reverse()
            for side in order:
                rows[side].append(bench.one(side, bridge=(side == "korvalun"
                                                          and not args.no_bridge)))
            if not args.no_bridge:
                rows["echo"].append(bench.one("baseline", extra_args=["--echo"], bridge=True))
            print("round %d: start-up %.0f / %.0f ms, PSS %.1f / %.1f MiB" % (
                round_no + 1, rows["korvalun"][-1]["startup_ms"],
                rows["baseline"][-1]["startup_ms"], rows["korvalun"][-1]["pss_kib"] / 1024,
                rows["baseline"][-1]["pss_kib"] / 1024), flush=True)

    def med(side, pick):
        return median([pick(r) for r in rows[side]])

    def ratio(side, other, pick):
        return median([pick(a) / pick(b) for a, b in zip(rows[side], rows[other])])

    start_k, start_b = med("korvalun", lambda r: r["startup_ms"]), med(
        "baseline", lambda r: r["startup_ms"])
    pss_k, pss_b = med("korvalun", lambda r: r["pss_kib"]), med("baseline",
                                                                 lambda r: r["pss_kib"])
    print()
    print("medians over %d rounds (korvalun / baseline = ratio)" % args.runs)
    startup, pss = (lambda r: r["startup_ms"]), (lambda r: r["pss_kib"])
    print("  start-up to load event   %7.0f ms / %7.0f ms   ratio %.2f" % (
        start_k, start_b, ratio("korvalun", "baseline", startup)))
    print("  PSS at rest (tree)       %7.1f MiB / %7.1f MiB ratio %.2f" % (
        pss_k / 1024, pss_b / 1024, ratio("korvalun", "baseline", pss)))
    for variant in args.variant:
        print("  baseline %s: start-up %.0f ms, ratio %.2f to baseline; PSS %.1f MiB, %.2f" % (
            variant, med(variant, startup), ratio(variant, "baseline", startup),
            med(variant, pss) / 1024, ratio(variant, "baseline", pss)))
        print("    korvalun beside it: start-up ratio %.2f, PSS ratio %.2f" % (
            ratio("korvalun", variant, startup), ratio("korvalun", variant, pss)))
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(rows, indent=1))
    if args.no_bridge:
        return 0
    trivial = {q: med("korvalun", lambda r, q=q: r["bridge"]["trivial"][q])
               for q in ("median", "p99")}
    floor = {q: med("echo", lambda r, q=q: r["bridge"]["trivial"][q]) for q in ("median", "p99")}
    storage = {q: med("korvalun", lambda r, q=q: r["bridge"]["storage"][q])
               for q in ("median", "p99")}
    checks = {r["bridge"].get("trivialCheck") for r in rows["korvalun"]} | {
        r["bridge"].get("storageCheck") for r in rows["korvalun"]}
    batch = {r["bridge"]["trivial"]["batch"] for r in rows["korvalun"] + rows["echo"]}

    print("  bridge app.version       median %.3f ms, p99 %.3f ms"
          % (trivial["median"], trivial["p99"]))
    print("  bare handler floor       median %.3f ms, p99 %.3f ms  (ratio of medians %.2f)"
          % (floor["median"], floor["p99"], trivial["median"] / floor["median"]
             if floor["median"] else float("nan")))
    print("  bridge storage_info      median %.3f ms, p99 %.3f ms" % (storage["median"],
                                                                       storage["p99"]))
    print("  (%d calls each; samples are means of batches of %s; answers: %s)"
          % (args.calls, "/".join(map(str, sorted(batch))), ", ".join(sorted(map(str, checks)))))
    parts_k = rows["korvalun"][-1]["pss_parts"]
    parts_b = rows["baseline"][-1]["pss_parts"]
    print("  last round's PSS by process (MiB): korvalun %s; baseline %s" % (
        ", ".join("%s %.1f" % (k, v / 1024) for k, v in sorted(parts_k.items())),
        ", ".join("%s %.1f" % (k, v / 1024) for k, v in sorted(parts_b.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
