#!/usr/bin/python3
"""Where a trivial bridge call's time goes in the window's process, repeatably.

    bench/whole/bridge-profile BUILD_DIR [--calls N] [--out FILE] [--side korvalun|echo]

Starts the program (or the bare baseline with --echo) under callgrind on a private screen,
with collection off until the page has loaded, then has the page make N awaited calls of
app.version and writes the profile of those calls alone. Instruction counts do not move with
the machine's load the way times do, so two builds can be compared one after the other:

    callgrind_annotate --inclusive=yes FILE | head -40
"""

import argparse
import os
import pathlib
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import whole  # noqa: E402
import desktop  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--side", choices=("korvalun", "echo"), default="korvalun")
    parser.add_argument("--out", default="callgrind.bridge")
    args = parser.parse_args()
    out = pathlib.Path(args.out).resolve()
    control = out.with_suffix(".ctl")

    bench_args = argparse.Namespace(build_dir=args.build_dir, variant=[], rest=0)
    with whole.Bench(bench_args) as bench:
        side = "korvalun" if args.side == "korvalun" else "baseline"
        valgrind = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                    "--callgrind-out-file=%s" % out, "--trace-children=no"]
        bench.sides[side] = valgrind + bench.sides[side]
        extra = ["--echo"] if args.side == "echo" else []
        whole.START_TIMEOUT = 300
        process, run, _ = bench.start(side, extra_args=extra)
        try:
            bench.standin.signal("batch0-%s" % run, {"command": "check"})
            if not bench.standin.reports("batch0-%s" % run, wait=300):
                raise desktop.Failure("the bridge did not answer")
            # A warm-up batch, so that the engine's first-call work is not counted.
            bench.batch(run, 1, "trivial", 200)
            subprocess.run(["callgrind_control", "-i", "on", str(process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
            per_call = bench.batch(run, 2, "trivial", args.calls)
            subprocess.run(["callgrind_control", "-i", "off", str(process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
            subprocess.run(["callgrind_control", "-d", str(process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
            time.sleep(1)
            print("%d calls, %.3f ms a call under callgrind" % (args.calls, per_call))
        finally:
            process.stop(grace=10)
    dumps = sorted(out.parent.glob(out.name + "*"))
    print("profile: %s" % ", ".join(str(d) for d in dumps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
