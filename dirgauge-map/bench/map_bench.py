#!/usr/bin/env python3
"""Benchmark of dirgauge-map on large reports.

    map_bench.py --map build/release/dirgauge-map/dirgauge-map [--report R] [--out bench/results/map.md]

Without --report it writes the reports itself (in the form dirgauge
writes, which is much faster than making and scanning a real tree): a
million directories, the same tree changed, and a directory of 300,000
subdirectories; with --report it takes that one in place of the first. It
measures:

- conversion speed in MB of report a second, at the full size and at a
  tenth of it (the two must be about equal: the work is linear);
- the size of the page against the report's;
- in each browser engine present (headless Chromium, Firefox, WebKitGTK):
  the time from opening the page to its first picture (the page has drawn
  its treemap and the browser has painted it), for the map and the growth
  view of a million directories and for the directory of 300,000
  subdirectories, and the time to show that directory again after a look
  into one of its subdirectories (a revisit), timed in the page.

Each time is the best of a few runs, each in a browser started afresh: the
machine is shared, and the best run is the one least disturbed by others.
"""

import argparse
import datetime
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "browser"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from engine import Unavailable  # noqa: E402
import engines  # noqa: E402
import report_format  # noqa: E402

TARGET_MB_PER_S = 100.0
TARGET_PAGE_RATIO = 0.5
TARGET_FIRST_PICTURE_S = 2.0
TARGET_WIDE_FIRST_S = 0.5
TARGET_WIDE_REVISIT_S = 0.1
WIDE_DIRECTORIES = 300000
REVISITS = 3
VIEWPORT = (1400, 900)
GUARD_SECONDS = 600

EDITION = report_format.DIRGAUGE
CAPACITY = 500 * 10**9


def synthetic_tree(directories, seed, grow=0.0):
    """Depths, names and own bytes of a tree of `directories` directories in
    report order: a few wide levels near the top, then narrower ones, with
    names of a few words (as real trees have). With `grow`, that share of
    the directories changes size and a few are renamed (new and gone)."""
    rng = random.Random(seed)
    words = ["src", "lib", "cache", "build", "node_modules", "share", "doc", "test", "data", "img", "include",
             "local", "config", "python3", "site-packages", "locale", "icons", "man", "bin", "tmp"]
    depth, names, own = [], [], []
    change = random.Random(seed + 1)

    def add(d, name):
        depth.append(d)
        size = rng.randrange(0, 200000)
        if grow and change.random() < grow:
            size = size * 2 + 4096
        if grow and change.random() < grow / 10:
            name = name + "-new"
        names.append(name)
        own.append(size)

    add(0, "")
    # Fan-outs per level: 25 * 20 * 10 * 10 * 5 * 3 leaves, just over a
    # million directories with the ones above them; siblings' names differ.
    fanouts = [25, 20, 10, 10, 5, 3]
    counter = [0]

    def walk(d):
        if len(depth) >= directories or d > len(fanouts):
            return
        for k in range(fanouts[d - 1]):
            if len(depth) >= directories:
                return
            counter[0] += 1
            add(d, "%s-%d" % (words[rng.randrange(len(words))], k))
            walk(d + 1)

    while len(depth) < directories:
        walk(1)
    return depth, names, own


def wide_tree(directories, seed):
    """A base of `directories` subdirectories with no subdirectories of
    their own (a mail store, a cache of hashed names), of sizes from a few
    bytes to a few megabytes."""
    rng = random.Random(seed)
    depth, names, own = [0], [""], [123456]
    for k in range(directories):
        depth.append(1)
        names.append("%08x" % rng.getrandbits(32) + "-%d" % k)
        own.append(int(rng.lognormvariate(9, 2.5)))
    return depth, names, own


def write_report(path, base, tree):
    depth, names, own = tree
    count = len(depth)
    totals = list(own)
    parents = [-1] * count
    stack = []
    for i in range(count):
        d = depth[i]
        del stack[d:]
        parents[i] = stack[-1] if stack else -1
        stack.append(i)
    for i in range(count - 1, 0, -1):
        totals[parents[i]] += totals[i]
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(report_format.header(EDITION, base))
        paths = []
        lines = []
        for i in range(count):
            d = depth[i]
            del paths[d:]
            paths.append(base if d == 0 else paths[-1] + "\\" + names[i])
            parent_total = totals[parents[i]] if i else 0
            rel = 100.0 * totals[i] / parent_total if parent_total else 0.0
            lines.append(report_format.directory_line(EDITION, totals[i], rel, 100.0 * totals[i] / CAPACITY, d,
                                                      paths[-1]))
            if len(lines) > 10000:
                out.write("".join(lines))
                lines = []
        out.write("".join(lines))
        out.write(report_format.closing_rule(EDITION))


def best_time(command, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


# The time from the first paint after `expression` is run until the page
# has drawn and the browser has painted it (two frames later), in ms.
PAINTED = "new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))"

# In the page: into `into` and back to the base, `count` times; the times
# from each return to the picture of the base painted, in seconds.
REVISIT = """new Promise((resolve) => {
  const times = [];
  const step = (k) => {
    if (k === 2 * %(count)d) { resolve(times); return; }
    const start = performance.now();
    window.addEventListener('hashchange', () => requestAnimationFrame(() => requestAnimationFrame(() => {
      if (k %% 2 === 1) times.push((performance.now() - start) / 1000);
      step(k + 1);
    })), { once: true });
    location.hash = k %% 2 === 0 ? %(into)s : '#/';
  };
  step(0);
})"""


def open_page(browser, page):
    """Seconds from asking `browser` to open `page` to its first painted
    treemap: the page sets data-drawn when it has drawn, and two frames
    later the picture is on screen."""
    browser.navigate("about:blank")
    start = time.perf_counter()
    browser.navigate("file://" + page)
    browser.wait_for("document.body && document.body.dataset.drawn", guard_seconds=GUARD_SECONDS)
    browser.evaluate(PAINTED, await_promise=True)
    elapsed = time.perf_counter() - start
    problems = browser.problems()
    if problems:
        raise RuntimeError("the page reported: %s" % problems)
    return elapsed


def in_engine(engine, page, runs, into=None):
    """The best time to the first picture of `page` in `engine`, each run
    in a browser started afresh; with `into` (a fragment), the worst of a
    few revisits of the base after a look into it, in the last run."""
    best, revisits = None, None
    for _ in range(runs):
        browser = engines.start(engine, *VIEWPORT, guard_seconds=GUARD_SECONDS)
        try:
            seconds = open_page(browser, page)
            if into:
                revisits = browser.evaluate(REVISIT % {"count": REVISITS, "into": json.dumps(into)}, await_promise=True)
        finally:
            browser.close()
        best = seconds if best is None else min(best, seconds)
    return best, revisits


def engines_present():
    """The engines that start here, by name."""
    present = []
    for name in sorted(engines.ENGINES):
        try:
            engines.start(name, *VIEWPORT).close()
        except Unavailable:
            continue
        present.append(name)
    return present


def run_map(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def verdict(met):
    return "met" if met else "not met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--map", required=True, help="the dirgauge-map program")
    parser.add_argument("--report", help="a report of about a million directories (default: a synthetic one)")
    parser.add_argument("--directories", type=int, default=1000000)
    parser.add_argument("--wide", type=int, default=WIDE_DIRECTORIES, help="subdirectories of the wide directory")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--out", default=os.path.join(HERE, "..", "..", "bench", "results", "map.md"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dgmap-bench-")
    rows = []

    if args.report:
        full = args.report
        newer = None
    else:
        full = os.path.join(work, "full.txt")
        write_report(full, "C:\\bench", synthetic_tree(args.directories, 1))
        newer = os.path.join(work, "newer.txt")
        write_report(newer, "D:\\bench", synthetic_tree(args.directories, 1, grow=0.1))
    tenth = os.path.join(work, "tenth.txt")
    with open(full, "rb") as source, open(tenth, "wb") as out:
        lines = source.read().split(b"\n")
        # The header, the rule, and the empty piece after the last line end.
        directories = len(lines) - report_format.HEADER_LINES - 2
        keep = lines[:report_format.HEADER_LINES + directories // 10]
        out.write(b"\n".join(keep) + b"\n" + report_format.closing_rule(EDITION).encode())

    sizes = {}
    for name, report in (("full", full), ("tenth", tenth)):
        page = os.path.join(work, name + ".html")
        seconds = best_time([args.map, report, "-o", page], args.runs)
        sizes[name] = (os.path.getsize(report), os.path.getsize(page), seconds)
    report_bytes, page_bytes, seconds = sizes["full"]
    tenth_bytes, _, tenth_seconds = sizes["tenth"]
    speed = report_bytes / seconds / 1e6
    tenth_speed = tenth_bytes / tenth_seconds / 1e6
    ratio = page_bytes / report_bytes
    rows.append(("conversion, %d directories (%.1f MB report)" % (directories, report_bytes / 1e6),
                 "%.2f s, %.0f MB/s" % (seconds, speed), ">= %.0f MB/s" % TARGET_MB_PER_S, verdict(speed >= TARGET_MB_PER_S)))
    rows.append(("conversion, a tenth of it (%.1f MB)" % (tenth_bytes / 1e6), "%.3f s, %.0f MB/s" % (tenth_seconds, tenth_speed),
                 "linear: within a factor 1.5 of the full size's speed",
                 verdict(speed / 1.5 <= tenth_speed <= speed * 1.5)))
    rows.append(("page size", "%.1f MB, %.2f of the report" % (page_bytes / 1e6, ratio), "<= %.2f" % TARGET_PAGE_RATIO,
                 verdict(ratio <= TARGET_PAGE_RATIO)))

    if newer:
        growth = os.path.join(work, "growth.html")
        seconds = best_time([args.map, full, newer, "-o", growth], args.runs)
        both = os.path.getsize(full) + os.path.getsize(newer)
        rows.append(("growth view, conversion of two reports (%.1f MB)" % (both / 1e6),
                     "%.2f s, %.0f MB/s" % (seconds, both / seconds / 1e6), ">= %.0f MB/s" % TARGET_MB_PER_S,
                     verdict(both / seconds / 1e6 >= TARGET_MB_PER_S)))
        growth_ratio = os.path.getsize(growth) / os.path.getsize(newer)
        rows.append(("growth page size", "%.1f MB, %.2f of the newer report" % (os.path.getsize(growth) / 1e6, growth_ratio),
                     "<= %.2f" % TARGET_PAGE_RATIO, verdict(growth_ratio <= TARGET_PAGE_RATIO)))
    wide_report = os.path.join(work, "wide.txt")
    shape = wide_tree(args.wide, 2)
    write_report(wide_report, "C:\\wide", shape)
    wide = os.path.join(work, "wide.html")
    run_map([args.map, wide_report, "-o", wide])
    # Into the largest subdirectory and back.
    largest = max(range(1, len(shape[2])), key=lambda k: (shape[2][k], -k))
    into = "#/" + shape[1][largest]

    present = engines_present()
    for engine in present:
        seconds, _ = in_engine(engine, os.path.join(work, "full.html"), args.runs)
        rows.append(("%s: open to first picture, map" % engine, "%.2f s" % seconds, "< %.0f s" % TARGET_FIRST_PICTURE_S,
                     verdict(seconds < TARGET_FIRST_PICTURE_S)))
        if newer:
            seconds, _ = in_engine(engine, growth, args.runs)
            rows.append(("%s: open to first picture, growth view" % engine, "%.2f s" % seconds,
                         "< %.0f s" % TARGET_FIRST_PICTURE_S, verdict(seconds < TARGET_FIRST_PICTURE_S)))
        seconds, revisits = in_engine(engine, wide, args.runs, into)
        rows.append(("%s: open to first picture, %d subdirectories" % (engine, args.wide), "%.2f s" % seconds,
                     "< %.1f s" % TARGET_WIDE_FIRST_S, verdict(seconds < TARGET_WIDE_FIRST_S)))
        rows.append(("%s: revisit of the %d subdirectories, worst of %d" % (engine, args.wide, REVISITS),
                     "%.3f s (%s)" % (max(revisits), ", ".join("%.3f" % r for r in revisits)),
                     "< %.1f s" % TARGET_WIDE_REVISIT_S, verdict(max(revisits) < TARGET_WIDE_REVISIT_S)))

    made = ("synthetic reports written by map_bench.py (the newer one with 10 % of the directories changed and 1 % "
            "renamed; the wide one a base of {:,} subdirectories)").format(args.wide)
    text = ["# dirgauge-map on a million directories", "",
            "%s, %d CPUs, best of %d runs; %s." % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"), os.cpu_count(),
                                                  args.runs, "report " + args.report if args.report else made),
            "", "| what | measured | target | |", "|---|--:|---|---|"]
    text += ["| %s | %s | %s | %s |" % row for row in rows]
    missing = sorted(set(engines.ENGINES) - set(present))
    if missing:
        text.append("")
        text.append("Not installed here, so not measured: %s." % ", ".join(missing))
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    # The sections other scripts put after these figures (real_reports.py's) stay.
    later = ""
    if os.path.exists(args.out):
        with open(args.out) as old:
            earlier = old.read()
        if "\n## " in earlier:
            later = "\n" + earlier[earlier.index("\n## ") + 1:]
    with open(args.out, "w") as out:
        out.write("\n".join(text) + "\n" + later)
    print("\n".join(text))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
