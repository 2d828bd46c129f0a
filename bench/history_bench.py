#!/usr/bin/env python3
"""Benchmark of the history of many reports, of compressed reports and of
--metrics.

    history_bench.py --dirgauge build/release/dirgauge/dirgauge --map build/release/dirgauge-map/dirgauge-map
                     [--quick] [--out bench/results/history.md]

A year of weekly reports of one tree: bench/mktree.py makes a tree of
100,000 directories, and each week a changer gives a few percent of them
other sizes, makes a few directories and removes a few of those it made
earlier; dirgauge reports the tree after each week, and the report gets
that week's time. Measured, each the best of a few runs (the machine is
shared; the best run is the least disturbed):

- the history of the 52 reports: MB of (uncompressed) report a second,
  from the plain reports and from the gzip-compressed ones;
- the history page's size against the size of one report's page;
- reading compressed reports: MB of report a second, on the report of a
  million directories, against the same report uncompressed;
- --metrics on that report;
- the history page's first picture in each browser engine present
  (headless Chromium, Firefox, WebKitGTK), as dirgauge-map/bench/map_bench.py
  measures the map's: from opening the page to its first painted picture,
  the best of a few runs, each in a browser started afresh.
"""

import argparse
import datetime
import gzip
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "dirgauge-map", "bench"))
from map_bench import engines_present, in_engine, synthetic_tree, write_report  # noqa: E402

TARGET_HISTORY_MB_PER_S = 100.0
TARGET_PAGE_RATIO = 2.0
TARGET_GZIP_MB_PER_S = 200.0
TARGET_FIRST_PICTURE_S = 2.0
WEEK = 7 * 86400
START = 1767225600  # 2026-01-01T00:00:00Z


def log(text):
    print("history bench: " + text, file=sys.stderr, flush=True)


def best_time(command, runs, stdout=subprocess.DEVNULL):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=stdout)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def directories_of(root):
    """Every directory the reports count (none below a dot-directory or a link)."""
    found = []
    for folder, dirs, _ in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not os.path.islink(os.path.join(folder, d))]
        found.append(folder)
    return found


class Changer:
    """A week of changes: `share` of the directories get a file of another
    size, a tenth of that share gets a new subdirectory, and as many of the
    ones made earlier go."""

    def __init__(self, root, seed, share):
        self.rng = random.Random(seed)
        self.dirs = directories_of(root)
        self.share = share
        self.made = []

    def week(self, number):
        for folder in self.rng.sample(self.dirs, max(1, int(len(self.dirs) * self.share))):
            with open(os.path.join(folder, "weekly.dat"), "ab") as out:
                out.truncate(self.rng.randrange(1, 1 << 26))
        new = max(1, int(len(self.dirs) * self.share / 10))
        for _ in range(min(new, len(self.made))):
            shutil.rmtree(self.made.pop(self.rng.randrange(len(self.made))))
        for k in range(new):
            folder = os.path.join(self.rng.choice(self.dirs), "new-%d-%d" % (number, k))
            os.mkdir(folder)
            with open(os.path.join(folder, "f"), "wb") as out:
                out.truncate(self.rng.randrange(1, 1 << 20))
            self.made.append(folder)


def make_year(work, dirgauge, directories, weeks, share):
    tree = os.path.join(work, "tree")
    log("making a tree of %s directories in %s (bench/mktree.py; made anew each run, since the weeks change it)"
        % (format(directories, ","), tree))
    subprocess.run([sys.executable, os.path.join(HERE, "mktree.py"), "--dirs", str(directories), "--files",
                    str(directories // 5), "--depth", "12", "--seed", "24", "--sparse", "--force", tree],
                   check=True, stdout=subprocess.DEVNULL)
    changer = Changer(tree, 24, share)
    log("%d weeks of changes to %.0f %% of its directories, a report after each, into %s"
        % (weeks, share * 100, work))
    reports = []
    for week in range(weeks):
        if week:
            changer.week(week)
        path = os.path.join(work, "week-%02d.txt" % (week + 1))
        with open(path, "wb") as out:
            subprocess.run([dirgauge, tree], check=True, stdout=out)
        with open(path, "rb") as plain, gzip.open(path + ".gz", "wb", compresslevel=6) as packed:
            shutil.copyfileobj(plain, packed)
        for name in [path, path + ".gz"]:
            os.utime(name, (START + week * WEEK, START + week * WEEK))
        reports.append(path)
    shutil.rmtree(tree)
    return reports


def measure_history(map_program, reports, work, runs):
    plain_bytes = sum(os.path.getsize(r) for r in reports)
    packed_bytes = sum(os.path.getsize(r + ".gz") for r in reports)
    page = os.path.join(work, "history.html")
    plain = best_time([map_program, *reports, "-o", page], runs)
    packed = best_time([map_program, *[r + ".gz" for r in reports], "-o", page], runs)
    one = os.path.join(work, "map.html")
    subprocess.run([map_program, reports[-1], "-o", one], check=True)
    with open(page, "rb") as text:
        html = text.read()
    start = html.index(b'<div id="dg-data" hidden><!--')
    block = html.index(b"--></div>", start) - start
    return dict(page=page, reports=len(reports), plain_bytes=plain_bytes, packed_bytes=packed_bytes, plain_s=plain,
                packed_s=packed, page_bytes=len(html), block_bytes=block, one_page_bytes=os.path.getsize(one),
                report_bytes=os.path.getsize(reports[-1]))


def measure_big_report(map_program, work, directories, runs):
    report = os.path.join(work, "big.txt")
    log("writing the report of %s directories (synthetic, as dirgauge writes it) and its gzip copy"
        % format(directories, ","))
    write_report(report, "/srv", synthetic_tree(directories, 5))
    with open(report, "rb") as plain, gzip.open(report + ".gz", "wb", compresslevel=6) as packed:
        shutil.copyfileobj(plain, packed)
    size = os.path.getsize(report)
    # --depth 0 writes one line: the time is the reading.
    read_plain = best_time([map_program, report, "--metrics", "--depth", "0", "-o", os.devnull], runs)
    read_packed = best_time([map_program, report + ".gz", "--metrics", "--depth", "0", "-o", os.devnull], runs)
    prom = os.path.join(work, "big.prom")
    metrics = best_time([map_program, report + ".gz", "--metrics", "-o", prom], runs)
    with open(prom) as text:
        series = sum(1 for line in text if line.startswith("node_directory_size_bytes{"))
    return dict(directories=directories, bytes=size, packed_bytes=os.path.getsize(report + ".gz"),
                read_plain_s=read_plain, read_packed_s=read_packed, metrics_s=metrics, series=series,
                prom_bytes=os.path.getsize(prom))


def first_pictures(page, runs):
    """Seconds to the history page's first picture, by engine present."""
    found = {}
    for engine in engines_present():
        log("the history page's first picture in %s, best of %d" % (engine, runs))
        found[engine], _ = in_engine(engine, page, runs)
    return found


def met(ok):
    return "met" if ok else "**not met**"


def markdown(year, big, facts, pictures):
    mb = 1e6
    history_rate = year["plain_bytes"] / mb / year["plain_s"]
    packed_rate = year["plain_bytes"] / mb / year["packed_s"]
    ratio = year["page_bytes"] / year["one_page_bytes"]
    gzip_rate = big["bytes"] / mb / big["read_packed_s"]
    return "\n".join([
        "# dirgauge-map: history, compressed reports, metrics",
        "",
        "%s, %s, dirgauge-map %s; best of %d runs%s." % (facts["date"], facts["machine"], facts["binary"],
                                                       facts["runs"], facts["note"]),
        "",
        "## The history of a year of weekly reports",
        "",
        "%d reports of a tree of %s directories (bench/mktree.py), %.0f %% of them changed each week, a few "
        "made and removed; %.1f MB of reports, %.1f MB compressed (%.0fx)."
        % (year["reports"], format(facts["directories"], ","), facts["share"] * 100, year["plain_bytes"] / mb,
           year["packed_bytes"] / mb, year["plain_bytes"] / year["packed_bytes"]),
        "",
        "| measure | figure | target | |",
        "|---|--:|--:|---|",
        "| `dirgauge-map week-*.txt -o history.html` | %.2f s, %.0f MB/s | %.0f MB/s | %s |"
        % (year["plain_s"], history_rate, TARGET_HISTORY_MB_PER_S, met(history_rate >= TARGET_HISTORY_MB_PER_S)),
        "| the same from the `.txt.gz` reports | %.2f s, %.0f MB/s of report | | |" % (year["packed_s"],
                                                                                      packed_rate),
        "| the history page against one report's page | %.1f MB / %.1f MB = %.2f | %.1f | %s |"
        % (year["page_bytes"] / mb, year["one_page_bytes"] / mb, ratio, TARGET_PAGE_RATIO,
           met(ratio <= TARGET_PAGE_RATIO)),
        "| the history's data alone against one report's page | %.1f MB / %.1f MB = %.2f | | |"
        % (year["block_bytes"] / mb, year["one_page_bytes"] / mb, year["block_bytes"] / year["one_page_bytes"]),
    ] + [
        "| %s: open to the history page's first picture | %.2f s | %.0f s | %s |"
        % (engine, seconds, TARGET_FIRST_PICTURE_S, met(seconds < TARGET_FIRST_PICTURE_S))
        for engine, seconds in sorted(pictures.items())
    ] + ([] if pictures else ["| first picture of the history page | no browser engine here | %.0f s | |"
                              % TARGET_FIRST_PICTURE_S]) + [
        "",
        "The page holds the history's data alone: the union of the reports' directories, the newest report's "
        "shares, and each report as the own bytes that changed since the one before; the page rebuilds every "
        "report's totals and the newest report's tree from them.",
        "",
        "## Compressed reports and --metrics",
        "",
        "The report of %s directories (synthetic, as dirgauge writes it): %.1f MB, %.1f MB compressed (%.0fx)."
        % (format(big["directories"], ","), big["bytes"] / mb, big["packed_bytes"] / mb,
           big["bytes"] / big["packed_bytes"]),
        "",
        "| measure | figure | target | |",
        "|---|--:|--:|---|",
        "| reading it compressed (`--metrics --depth 0`) | %.2f s, %.0f MB/s of report | %.0f MB/s | %s |"
        % (big["read_packed_s"], gzip_rate, TARGET_GZIP_MB_PER_S, met(gzip_rate >= TARGET_GZIP_MB_PER_S)),
        "| reading it uncompressed | %.2f s, %.0f MB/s | | |" % (big["read_plain_s"],
                                                               big["bytes"] / mb / big["read_plain_s"]),
        "| `--metrics` (depth 2) from the compressed report | %.2f s, %s series, %.0f KB | | |"
        % (big["metrics_s"], format(big["series"], ","), big["prom_bytes"] / 1e3),
        "",
    ])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dirgauge", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--quick", action="store_true", help="a tenth of the tree, eight weeks, one run")
    parser.add_argument("--out", required=True)
    parser.add_argument("--note", default="")
    args = parser.parse_args()
    directories, weeks, runs, big = (10_000, 8, 1, 100_000) if args.quick else (100_000, 52, 3, 1_000_000)
    share = 0.03
    cache = os.path.join(os.environ.get("TMPDIR", tempfile.gettempdir()), "dirgauge-bench")
    os.makedirs(cache, exist_ok=True)
    work = tempfile.mkdtemp(prefix="history-", dir=cache)
    try:
        reports = make_year(work, args.dirgauge, directories, weeks, share)
        log("the history of %d reports, %d runs each way" % (len(reports), runs))
        year = measure_history(args.map, reports, work, runs)
        pictures = first_pictures(year["page"], runs)
        result = measure_big_report(args.map, work, big, runs)
    finally:
        shutil.rmtree(work)
    facts = dict(date=datetime.date.today().isoformat(), machine="%d CPUs" % os.cpu_count(),
                 binary=os.path.relpath(args.map), runs=runs, directories=directories, share=share,
                 note="; " + args.note if args.note else "")
    text = markdown(year, result, facts, pictures)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as out:
        out.write(text)
    print(text)
    log("results in " + args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
