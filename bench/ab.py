#!/usr/bin/env python3
"""Two builds of dirgauge side by side, for a change that must not slow it.

    python3 bench/ab.py BEFORE AFTER ROUNDS TREE...

Each round runs BEFORE and AFTER once on a tree, in turns (the order swaps
every round, so a machine that slows down or speeds up during the run
weighs on both alike), pinned to CPUs 0-7 (or those CPUS names, as
taskset takes them), the report drained from a pipe
as a reader would. Prints a Markdown table: the median and quartiles of
each, AFTER / BEFORE, and the spread of BEFORE (interquartile range over
median), which is what a difference must exceed to mean anything. The
trees are any made with mktree.py; it is not part of the suite.
"""
import os
import statistics
import subprocess
import sys
import time

CPUS = os.environ.get("CPUS", "0-7")


def once(program, tree):
    start = time.perf_counter()
    subprocess.run(["sh", "-c", f'taskset -c {CPUS} "{program}" "{tree}" | cat >/dev/null'], check=True)
    return time.perf_counter() - start


def quartiles(times):
    low, _, high = statistics.quantiles(times, n=4)
    return statistics.median(times), low, high


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    before, after, rounds, trees = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    print("| tree | before (median, IQR) | after (median, IQR) | after ÷ before | spread of before (IQR ÷ median) |")
    print("|---|--:|--:|--:|--:|")
    for tree in trees:
        once(before, tree)
        once(after, tree)
        times = {before: [], after: []}
        for n in range(rounds):
            for program in (before, after) if n % 2 == 0 else (after, before):
                times[program].append(once(program, tree))
        b, b1, b3 = quartiles(times[before])
        a, a1, a3 = quartiles(times[after])
        name = tree.rstrip("/").rsplit("/", 1)[-1]
        print(f"| {name} | {b:.3f} ({b1:.3f}-{b3:.3f}) | {a:.3f} ({a1:.3f}-{a3:.3f}) | {a / b:.3f} | {(b3 - b1) / b:.3f} |",
              flush=True)


if __name__ == "__main__":
    main()
