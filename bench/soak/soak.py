#!/usr/bin/python3
"""Soak: memory of one long busy session of the program, beside the bare engine running the
same page for the same time.

    bench/soak/run BUILD_DIR [--minutes M] [--navigations N] [--rounds R] [--downloads D]
                   [--interval S] [--warm-up F] [--rest S] [--json FILE] [--only SIDE]

The program starts once, on the stand-in, and loads bench/soak/page.html. Each document of
that page makes R rounds of bridge calls of every granted set (application, events with
listeners that hear what the page sends, images decoded, made from pixels, read back and
closed, a window menu of every kind of item built, changed and dropped, paths, resources,
tray, webviews, windows) and one storage report, and then goes on to the next document of
the origin when its share of the M minutes is over: N navigations in all, D of the
documents also saving a file (a navigation to an attachment). The last document stays at
rest for S seconds.

Beside it, started just after it on the same screen, the bare WebKitGTK window
(bench/baseline with --echo and the program's own engine settings: its DMABUF decision, the
sandbox, its cache model) runs the same page: every call goes to a bare message handler that
answers at once, so the bare side carries the same messages, navigations and downloads, and
what the commands keep natively is the program's own.

Every S seconds (--interval) it reads Pss from /proc/PID/smaps_rollup of every process of
each side (the window's process, the engine's web and network processes, the sandbox's
helpers). Growth is taken after the warm-up (the first fraction F of the navigations): the
median of the samples in a window just after it against the median of the samples in the
same length of time before the last document, and a straight line fitted through every
sample after the warm-up (MiB per 100 navigations). It prints both sides' growth, by process
and for the whole tree, and the program's growth beside the bare engine's as a ratio.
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
sys.path.insert(0, str(HERE.parent / "whole"))

import desktop  # noqa: E402
from whole import (descendants, engine_settings, process_name, rollup,  # noqa: E402
                   start_desk)

ORIGIN = os.environ.get("KORVALUN_HOSTED_ORIGIN", desktop.DEFAULT_ORIGIN).rstrip("/")
PAGE_PATH = "/korvalun/bench/soak.html"
EXPORT_PATH = "/korvalun/bench/soak-export-%d.bin"
SIDES = ("korvalun", "baseline")
# Processes are grouped by what they are, not by pid: the engine may replace a web process.
GROUPS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}
# What is read of each process. PSS is what the process costs the machine, but its share of
# the libraries it maps shrinks and grows with every other process that maps them (other
# programs on a shared machine move it by megabytes); its anonymous part (heaps, the
# JavaScript heap, stacks) is the process's own, and is where a leak shows.
MEASURES = (("pss", "Pss"), ("anon", "Pss_Anon"))


def group_of(pid, root):
    if pid == root:
        return "window"
    return GROUPS.get(process_name(pid), "helpers")


def sample(root):
    """{measure: {group: KiB}} over the process tree of root, with the tree's total."""
    parts = {m: {} for m, _ in MEASURES}
    for pid in descendants(root):
        group = group_of(pid, root)
        figures = rollup(pid)
        for m, field in MEASURES:
            parts[m][group] = parts[m].get(group, 0) + figures.get(field, 0)
    for m in parts.values():
        m["tree"] = sum(m.values())
    return parts


def fit(points):
    """Slope of the least-squares line through (x, y) points; 0 for fewer than two."""
    try:
        return statistics.linear_regression([x for x, _ in points], [y for _, y in points]).slope
    except statistics.StatisticsError:
        return 0.0


class Side:
    """One running side: its process, its documents' reports and its memory samples."""

    def __init__(self, name, process, homes):
        self.name = name
        self.process = process
        self.homes = homes
        self.docs = {}
        self.samples = []  # (wall-clock ms, {measure: {group: KiB}})
        self.last_at = None
        self.told = set()  # the downloads whose files the page was told of

    def take(self):
        if self.process.poll() is None:
            self.samples.append((time.time() * 1000.0, sample(self.process.pid)))

    def saved_files(self):
        home = pathlib.Path(self.homes["HOME"])
        return sorted(p.name for p in home.rglob("soak-export-*") if p.is_file())

    def tell_saved(self, standin):
        """Tells the page of each download whose file has appeared (under any name the
        engine gives it while it is written): from then on a navigation cannot stop it."""
        for name in self.saved_files():
            k = name[len("soak-export-"):].split(".")[0]
            if k.isdigit() and k not in self.told:
                standin.signal("saved-%s-%s" % (k, self.name))
                self.told.add(k)


class Soak:
    def __init__(self, args):
        self.args = args
        build = pathlib.Path(args.build_dir).resolve()
        self.program = build / "korvalun"
        self.baseline = build / "bench" / "baseline" / "bench_baseline"
        for path in (self.program, self.baseline):
            if not path.is_file():
                sys.exit("soak: %s is missing (build korvalun and bench_baseline first)" % path)
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="korvalun-soak-"))
        self.sides = {}

    def __enter__(self):
        start_desk(self, HERE / "page.html", PAGE_PATH)
        # Answers that are not pages: both programs save them as files and keep the page.
        body = "soak export line of a drug-checking result, kept as text\n" * 1200
        for k in range(self.args.downloads):
            name = pathlib.PurePath(EXPORT_PATH % k).name
            self.standin.answer(EXPORT_PATH % k, headers=[
                ("Content-Type", "application/octet-stream"),
                ("Content-Disposition", 'attachment; filename="%s"' % name)], body=body)
        return self

    def __exit__(self, *exc):
        stops = [side.process.stop for side in self.sides.values()]
        desktop.stop_all(*stops, self.standin.stop, self.bus.stop, self.screen.stop)
        if not self.args.keep:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def query(self, run):
        a = self.args
        every = max(1, a.navigations // a.downloads) if a.downloads else 0
        return "%s?run=%s&n=0&total=%d&rounds=%d&slot=%d&downloads=%d&downloadEvery=%d" % (
            PAGE_PATH, run, a.navigations, a.rounds, int(a.minutes * 60000 / a.navigations),
            a.downloads, every)

    def start(self, name, settings=""):
        homes = desktop.make_homes(self.root / name)
        env = desktop.program_env(os.environ, self.display, self.bus_address, homes)
        if name == "korvalun":
            self.standin.set_start(self.query(name))
            argv = [str(self.program)]
        else:
            words = settings.split()
            env.update(dict(w.split("=", 1) for w in words if "=" in w and not w.startswith("--")))
            argv = [str(self.baseline), ORIGIN + self.query(name), "--echo"] + [
                w for w in words if w.startswith("--")]
        log = open(self.root / (name + ".log"), "wb")
        process = desktop.Process(argv, env=env, stdout=log, stderr=log)
        log.close()
        side = Side(name, process, homes)
        self.sides[name] = side
        first = self.standin.reports("doc-" + name, wait=60)
        if not first:
            raise desktop.Failure("%s: the first document did not report (see %s)" % (
                name, self.root / (name + ".log")))
        if "error" in first[0]:
            raise desktop.Failure("%s: %s" % (name, first[0]["error"]))
        return side

    def collect(self, side):
        for doc in self.standin.reports("doc-" + side.name, count=10 ** 6):
            side.docs[doc["n"]] = doc
            if doc.get("last"):
                side.last_at = doc["at"]

    def run(self):
        a = self.args
        if a.only != "baseline":
            self.start("korvalun")
        if a.only != "korvalun":
            settings = engine_settings(self.sides["korvalun"].process.pid) if (
                "korvalun" in self.sides) else ""
            print("baseline: bench_baseline --echo %s" % settings, flush=True)
            self.start("baseline", settings)
        deadline = time.monotonic() + a.minutes * 60 * 3 + 120
        rest_until = None
        next_print = time.monotonic()
        while True:
            for side in self.sides.values():
                side.take()
                self.collect(side)
                side.tell_saved(self.standin)
            if all(s.process.poll() is not None for s in self.sides.values()):
                raise desktop.Failure("every side has ended (see %s)" % self.root)
            if rest_until is None and all(s.last_at for s in self.sides.values()):
                rest_until = time.monotonic() + a.rest
            if rest_until is not None and time.monotonic() >= rest_until:
                break
            if time.monotonic() > deadline:
                raise desktop.Failure("the soak did not end in time: documents %s" % {
                    s.name: len(s.docs) for s in self.sides.values()})
            if time.monotonic() >= next_print:
                print("  " + "; ".join("%s: %d documents, %.1f MiB" % (
                    s.name, len(s.docs), s.samples[-1][1]["pss"]["tree"] / 1024 if s.samples else 0)
                    for s in self.sides.values()), flush=True)
                next_print = time.monotonic() + 30
            time.sleep(a.interval)


def growth(side, args, measure):
    """The figures of one side after its warm-up, by group, or None if it did not get that
    far."""
    warm = int(args.navigations * args.warm_up)
    if warm not in side.docs or side.last_at is None:
        return None
    start, end = side.docs[warm]["at"], side.last_at
    span = max(3 * args.interval * 1000.0, 0.1 * (end - start))
    busy = [(t, s[measure]) for t, s in side.samples if start <= t < end]
    rest = [s[measure] for t, s in side.samples if t >= end + 2000]
    groups = sorted({g for _, s in busy for g in s})
    per_nav = (end - start) / max(1, args.navigations - warm)
    out = {}
    for g in groups:
        early = [s.get(g, 0) for t, s in busy if t < start + span]
        late = [s.get(g, 0) for t, s in busy if t >= end - span]
        if not early or not late or not statistics.median(early):
            continue
        slope = fit([((t - start) / per_nav, s.get(g, 0)) for t, s in busy])  # KiB/navigation
        out[g] = {"after_warm_up": statistics.median(early), "end": statistics.median(late),
                  "rest": statistics.median([s.get(g, 0) for s in rest]) if rest else None,
                  "growth": statistics.median(late) / statistics.median(early) - 1,
                  "per_100_navigations": slope * 100}
    return out


def print_side(soak, name, figures):
    side = soak.sides[name]
    docs = [d for d in side.docs.values() if not d.get("last")]
    refused = {}
    for d in docs:
        for text, k in d.get("refused", {}).items():
            refused[text] = refused.get(text, 0) + k
    print("%s: %d documents, %d calls (%d answered, %d listener calls heard), "
          "document work median %.0f ms, %d files saved, %s" % (
              name, len(side.docs), sum(d["calls"] for d in docs), sum(d["ok"] for d in docs),
              sum(d["heard"] for d in docs),
              statistics.median([d["ms"] for d in docs]) if docs else 0,
              len(side.saved_files()),
              "running at the end" if side.process.poll() is None else "ENDED"))
    for text, k in sorted(refused.items(), key=lambda i: -i[1]):
        print("    refused %5d× %s" % (k, text))
    for measure, field in MEASURES:
        f = figures[measure]
        if f is None:
            print("    (did not get past the warm-up: no figures)")
            return
        print("    %-8s %14s %10s %10s %8s %16s" % (field + " MiB", "after warm-up", "at end",
                                                      "at rest", "growth", "per 100 navs"))
        for g, v in f.items():
            print("    %-8s %14.1f %10.1f %10s %7.1f%% %+15.2f" % (
                g, v["after_warm_up"] / 1024, v["end"] / 1024,
                "%.1f" % (v["rest"] / 1024) if v["rest"] is not None else "-",
                100 * v["growth"], v["per_100_navigations"] / 1024))


def report(soak, args):
    figures = {name: {m: growth(side, args, m) for m, _ in MEASURES}
               for name, side in soak.sides.items()}
    print()
    print("%d navigations in %.1f min, %d rounds of calls per document, warm-up %d "
          "navigations; memory sampled every %.0f s" % (
              args.navigations, args.minutes, args.rounds, int(args.navigations * args.warm_up),
              args.interval))
    for name in soak.sides:
        print_side(soak, name, figures[name])
    if len(figures) == len(SIDES):
        print("korvalun beside the bare engine (growth factor, at end / after warm-up):")
        for measure, field in MEASURES:
            k, b = figures["korvalun"][measure], figures["baseline"][measure]
            for g in ("window", "web", "network", "tree"):
                if k and b and g in k and g in b:
                    print("    %-8s %-8s korvalun %.3f, bare engine %.3f, ratio %.3f" % (
                        field, g, 1 + k[g]["growth"], 1 + b[g]["growth"],
                        (1 + k[g]["growth"]) / (1 + b[g]["growth"])))
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps({
            "figures": figures, "samples": {n: s.samples for n, s in soak.sides.items()},
            "docs": {n: s.docs for n, s in soak.sides.items()}}, indent=1))
    return all(side.process.poll() is None for side in soak.sides.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--minutes", type=float,
                        default=float(os.environ.get("BENCH_SOAK_MINUTES", "3")),
                        help="length of the busy part (default %(default)s, or "
                             "BENCH_SOAK_MINUTES)")
    parser.add_argument("--navigations", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=1, help="rounds of calls per document")
    parser.add_argument("--downloads", type=int, default=5)
    parser.add_argument("--interval", type=float, default=2.0, help="seconds between samples")
    parser.add_argument("--warm-up", type=float, default=0.25,
                        help="fraction of the navigations before growth is counted")
    parser.add_argument("--rest", type=float, default=15.0,
                        help="seconds of samples at rest after the last navigation")
    parser.add_argument("--only", choices=SIDES, help="run one side alone")
    parser.add_argument("--keep", action="store_true", help="keep the profiles and logs")
    parser.add_argument("--json", help="also write every sample to this file")
    args = parser.parse_args()
    if args.navigations < 4 or not 0 <= args.warm_up < 1 or args.downloads > args.navigations:
        parser.error("give at least 4 navigations, a warm-up below 1 and no more downloads "
                     "than navigations")
    with Soak(args) as soak:
        soak.run()
        alive = report(soak, args)
    return 0 if alive else 1


if __name__ == "__main__":
    sys.exit(main())
