#!/usr/bin/env python3
"""Peak memory of dirgauge on chains of one directory in the next.

    depth.py DIRGAUGE CACHE

Makes chains of 1,000, 10,000 and 40,000 levels (1,000, 2,000 and 4,000
with QUICK=1) below CACHE/chains (kept
for later runs), runs DIRGAUGE on each with its report sent into a pipe and
thrown away (the report of a 40,000-level chain is some 3 GB of text,
almost all of it indentation and path), and prints a Markdown section with
the peak RSS of each run. bench.py calls it; it is never part of the suite.

A level of the scan may hold its name and a link to its parent, never a
whole path, so memory must grow linearly with the depth. The figure: the
peak RSS of the deeper chains is at most twice that of the 1,000-level chain
plus what the tree's own records need (TREE_BYTES_PER_DIRECTORY, the node,
its two links and its part of the path); the report also gives the measured
bytes per level, which adds the scan's per-level state (its search record,
its stack frames and the host's search and directory) to those records.
"""
import os
import subprocess
import sys
import tempfile

# QUICK=1 (a check of the bench itself) keeps to shallow chains.
LEVELS = (1_000, 2_000, 4_000) if os.environ.get("QUICK") == "1" else (1_000, 10_000, 40_000)
# A node (path pointer, size, two shares, child list) of 32 bytes, the link
# in its parent's list and the empty link ending its own (16 bytes each), and
# its part of the path ("\\d" after an 8-byte pointer and length, rounded up
# to 8): what the tree keeps per directory until the end of the run.
TREE_BYTES_PER_DIRECTORY = 32 + 2 * 16 + 24


def make_chain(root, levels):
    """One directory `d` inside the next, built relative to each parent."""
    if os.path.isdir(root) and os.path.exists(root + ".complete"):
        return
    if os.path.exists(root):
        subprocess.run(["rm", "-rf", root], check=True)
    os.makedirs(root)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(levels):
            os.mkdir("d", dir_fd=fd)
            child = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = child
    finally:
        os.close(fd)
    open(root + ".complete", "w").close()


def peak_rss_kib(dirgauge, root):
    """Runs dirgauge on `root`, its report drained and dropped; (status, KiB).

    /usr/bin/time measures it: a child forked from this Python process would
    count Python's own pages as its peak."""
    with tempfile.NamedTemporaryFile("r") as figure:
        child = subprocess.Popen(["/usr/bin/time", "-q", "-o", figure.name, "-f", "%M", dirgauge, root],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        while child.stdout.read(1 << 20):
            pass
        status = child.wait()
        return status, int(figure.read().split()[-1])


def section(dirgauge, cache):
    rows = []
    for levels in LEVELS:
        root = os.path.join(cache, "chains", f"chain-{levels}")
        make_chain(root, levels)
        status, kib = peak_rss_kib(dirgauge, root)
        rows.append((levels, status, kib))
    base_levels, _, base_kib = rows[0]
    lines = ["## Memory on deep chains", "",
             "One directory inside the next, names of one character; one run each, not a timing; "
             "the report goes into a pipe and is thrown away.", "",
             "| Levels | Exit status | Peak RSS (MiB) | Bound: 2 x 1,000 levels + tree records (MiB) | Met | "
             "Bytes per level above 1,000 levels |",
             "|--:|--:|--:|--:|:-:|--:|"]
    for levels, status, kib in rows:
        bound_kib = 2 * base_kib + levels * TREE_BYTES_PER_DIRECTORY / 1024
        per_level = (kib - base_kib) * 1024 / (levels - base_levels) if levels > base_levels else 0
        met = "yes" if levels == base_levels or kib <= bound_kib else "no"
        lines.append(f"| {levels:,} | {status} | {kib / 1024:.1f} | {bound_kib / 1024:.1f} | {met} | "
                     f"{per_level:,.0f} |" if levels > base_levels else
                     f"| {levels:,} | {status} | {kib / 1024:.1f} | | | |")
    lines.append("")
    lines.append(f"Tree records: {TREE_BYTES_PER_DIRECTORY} bytes per directory (node, two links, path part).")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    print(section(sys.argv[1], sys.argv[2]))


if __name__ == "__main__":
    main()
