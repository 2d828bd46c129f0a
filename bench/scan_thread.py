#!/usr/bin/env python3
"""What dirgauge's scan thread costs per directory.

    scan_thread.py DIRGAUGE CACHE TREE...

Runs DIRGAUGE on each TREE with bench/scanthread.c preloaded (compiled once
per version into CACHE), its report drained from a pipe, and prints a
Markdown section: per directory, the scan thread's CPU time, allocations
and, where the host has hardware counters, instructions and cycles, apart
for the scan (up to the report's first write) and for the report's
writing. bench.py calls it; it is never part of the suite.

CPU time depends on the machine's load and caches (it is on-CPU time, so a
wait asleep for a worker is not in it, a spin is); allocations and
instructions do not. Each figure is the median of RUNS_PER_TREE runs.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from common import BENCH_DIR, judged, sha256_of

SHIM_SRC = BENCH_DIR / "scanthread.c"
RUNS_PER_TREE = 3
# The scan thread's target: well under a microsecond of CPU a directory,
# and no allocation per directory on the scan's path.
SCAN_NS_TARGET = 1000
SCAN_ALLOCS_TARGET = 0.01
REPORT_FRAME_LINES = 9


def build_shim(cache):
    digest = sha256_of(SHIM_SRC)[:12]
    library = Path(cache) / f"scanthread-{digest}.so"
    if not library.exists():
        library.parent.mkdir(parents=True, exist_ok=True)
        tmp = library.with_suffix(".tmp")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", str(tmp), str(SHIM_SRC), "-ldl"], check=True)
        tmp.rename(library)
    return library


def one_run(dirgauge, tree, library):
    """The shim's figures of one run, or None when the run failed."""
    with tempfile.NamedTemporaryFile(suffix=".json") as stats:
        env = dict(os.environ, LD_PRELOAD=str(library), DIRGAUGE_SCAN_STATS=stats.name)
        child = subprocess.Popen([dirgauge, str(tree)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        while child.stdout.read(1 << 20):
            pass
        if child.wait() != 0:
            return None
        try:
            return json.loads(Path(stats.name).read_text())
        except ValueError:
            return None


def median_of(runs, phase, field):
    values = [run[phase][field] for run in runs if field in run[phase]]
    return statistics.median(values) if values else None


def per_dir(value, dirs, digits=0):
    return "–" if value is None else f"{value / dirs:,.{digits}f}"


def section(dirgauge, cache, trees):
    """`trees` holds (name, path, directories the report lists)."""
    library = build_shim(cache)
    lines = ["## The scan thread per directory", "",
             f"dirgauge with `bench/scanthread.c` preloaded, its report drained from a pipe; median of "
             f"{RUNS_PER_TREE} runs, not a timing. The scan runs from the thread's start to the report's "
             "first write, the report from there to the end; all figures per directory listed. CPU time "
             "depends on the load (on-CPU time: a wait asleep for a worker is not in it, a spin is; user "
             "and system time come in coarser ticks); allocations, directories the scan opened itself "
             "(none a worker read ahead) and instructions do not.", "",
             f"| Tree | Directories | Scan: CPU ns (≤ {SCAN_NS_TARGET}) | user ns | system ns | "
             f"allocations (≤ {SCAN_ALLOCS_TARGET}) | opened by the scan | instructions | cycles | "
             "Report: CPU ns | allocations | instructions |",
             "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|"]
    missing_counters = None
    for name, path, dirs in trees:
        runs = [r for r in (one_run(dirgauge, path, library) for _ in range(RUNS_PER_TREE)) if r]
        if not runs:
            lines.append(f"| {name} | {dirs:,} | the run failed |" + " |" * 9)
            continue
        missing_counters = missing_counters or runs[0].get("counters")
        scan_ns = median_of(runs, "scan", "cpu_ns")
        scan_allocs = median_of(runs, "scan", "allocs")
        lines.append(
            f"| {name} | {dirs:,} | {judged(scan_ns / dirs, SCAN_NS_TARGET)} | "
            f"{per_dir(median_of(runs, 'scan', 'user_ns'), dirs)} | "
            f"{per_dir(median_of(runs, 'scan', 'system_ns'), dirs)} | "
            f"{judged(scan_allocs / dirs, SCAN_ALLOCS_TARGET)} | "
            f"{per_dir(median_of(runs, 'scan', 'opens'), dirs, 3)} | "
            f"{per_dir(median_of(runs, 'scan', 'instructions'), dirs)} | "
            f"{per_dir(median_of(runs, 'scan', 'cycles'), dirs)} | "
            f"{per_dir(median_of(runs, 'report', 'cpu_ns'), dirs)} | "
            f"{per_dir(median_of(runs, 'report', 'allocs'), dirs, 2)} | "
            f"{per_dir(median_of(runs, 'report', 'instructions'), dirs)} |")
    if missing_counters:
        lines += ["", f"Instructions and cycles skipped: {missing_counters}."]
    return lines + [""]


def directories_listed(dirgauge, tree):
    """The directories dirgauge lists: its report's lines less the eight
    of the header and the closing rule."""
    child = subprocess.Popen([dirgauge, str(tree)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = sum(block.count(b"\n") for block in iter(lambda: child.stdout.read(1 << 20), b""))
    child.wait()
    return lines - REPORT_FRAME_LINES


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    trees = [(os.path.basename(tree.rstrip("/")), tree, directories_listed(sys.argv[1], tree)) for tree in sys.argv[3:]]
    print("\n".join(section(sys.argv[1], sys.argv[2], trees)))


if __name__ == "__main__":
    main()
