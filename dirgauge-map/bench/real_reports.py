#!/usr/bin/env python3
"""The map's page of a real, large report (and the growth view of two) in
headless Chromium, used as a person uses it, with the time of each step.

    real_reports.py --map build/release/dirgauge-map/dirgauge-map REPORT [--older OLD] [--out bench/results/map.md]

REPORT is a saved report of dirgauge or dirgauge16 (a scan of / or of the
bench's million-directory tree). The script reads the report itself and checks the
page against what it read:

- it draws: the top level's rectangles are the base's subdirectories of at
  least a pixel, its own files and the rest, each with an area within a
  pixel of its share of the canvas;
- a click on the largest subdirectory (with subdirectories of its own)
  zooms in: the breadcrumb and the fragment name it; the back button
  zooms out again;
- the search box finds a deep directory of the report by the tail of its
  path, with as many hits as the report has such paths, and a click on it
  opens it;
- with --older, the growth view of OLD against REPORT: the header's two
  totals and their difference, and the numbers of grown, shrunk, unchanged,
  new and gone directories against a count the script makes from the two
  reports (matched by path below their bases, name by name);
- the console stays free of errors.

It prints a Markdown section with the sizes, the times and each check's
verdict; with --out it puts the section into that file (replacing the one
of the same reports from an earlier run). Status 0 when every check holds.
"""

import argparse
import datetime
import os
import platform
import re
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "browser"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from cdp_pipe import Browser, BrowserError, find_browser  # noqa: E402
from map_browser_test import Checks, Failure, check  # noqa: E402
import report_format  # noqa: E402

SECTION = "## Real reports in headless Chromium"
GUARD_SECONDS = 600


class Report:
    """The directories of a saved report in report order: the bytes, depth,
    parent and name of each (a name is its path less its parent's path and
    the separator, so names may hold a backslash)."""

    def __init__(self, path):
        self.path = path
        self.bytes, self.depth, self.parent, self.names = [], [], [], []
        self.deep = None  # (index, path) of the directory the search looks for
        deep_depth = 1
        above = []
        with open(path, "rb") as source:
            for directory in report_format.read_report(source):
                depth, full, name = directory.depth, directory.path, directory.name
                del above[depth:]
                index = len(self.bytes)
                self.bytes.append(directory.total)
                self.depth.append(depth)
                self.parent.append(above[-1] if above else -1)
                self.names.append(name)
                above.append(index)
                # The first directory 8 levels down (or the deepest there
                # is) with a plain name of a few letters and a parent of the
                # same kind.
                if (deep_depth < 8 and depth > deep_depth and re.fullmatch(rb"[A-Za-z][A-Za-z0-9_.-]{2,40}", name)
                        and re.fullmatch(rb"[A-Za-z][A-Za-z0-9_.-]{2,40}", self.names[above[-2]])):
                    self.deep = (index, full.decode("utf-8", "replace"))
                    deep_depth = depth
        self.count = len(self.bytes)
        self.children = [[] for _ in range(self.count)]
        for i in range(1, self.count):
            self.children[self.parent[i]].append(i)

    def text(self, i):
        return self.names[i].decode("utf-8", "replace")

    def path_of(self, i):
        parts = []
        while i >= 0:
            parts.append(self.text(i))
            i = self.parent[i]
        return "\\".join(reversed(parts))

    def paths_containing(self, wanted):
        """How many directories' paths contain `wanted` in any letter case
        (read from the file again: the paths of / are many gigabytes)."""
        wanted = wanted.lower()
        found = 0
        with open(self.path, "rb") as source:
            for directory in report_format.read_report(source):
                if wanted in directory.path.decode("utf-8", "replace").lower():
                    found += 1
        return found


def compare(older, newer):
    """The growth of `newer` over `older` counted as a person would: each
    directory of the newer grown, shrunk, the same or new; the topmost gone
    ones (their parent is in both)."""
    match = [-1] * newer.count
    counts = {"grown": 0, "shrunk": 0, "same": 0, "new": 0, "gone": 0}
    if newer.count:
        match[0] = 0 if older.count else -1
    for i in range(newer.count):
        old = match[i]
        if old < 0:
            if i:
                counts["new"] += 1
            continue
        if i:
            counts["grown" if newer.bytes[i] > older.bytes[old] else "shrunk" if newer.bytes[i] < older.bytes[old] else "same"] += 1
        by_name = {older.names[c]: c for c in older.children[old]}
        for c in newer.children[i]:
            if newer.names[c] in by_name:
                match[c] = by_name.pop(newer.names[c])
        counts["gone"] += len(by_name)
    return counts


class Run:
    def __init__(self, args):
        self.args = args
        self.rows = []  # (step, seconds or None, verdict, detail)
        self.failed = False

    def step(self, name, action):
        start = time.perf_counter()
        try:
            detail = action()
            verdict = "pass"
        except (Failure, BrowserError) as failure:
            detail, verdict = str(failure)[:300], "FAIL"
            self.failed = True
        seconds = time.perf_counter() - start
        self.rows.append((name, seconds, verdict, detail or ""))
        print("%-40s %8.2f s  %s  %s" % (name, seconds, verdict, detail or ""), flush=True)
        return verdict == "pass"


def timed(action):
    start = time.perf_counter()
    value = action()
    return value, time.perf_counter() - start


def expected_top(report, area):
    """The base's items as the page draws them: subdirectories of at least a
    pixel's share, its own files, the rest (kind, node, weight)."""
    total = report.bytes[0]
    items = []
    shown = 0
    for c in sorted(report.children[0], key=lambda c: (-report.bytes[c], c)):
        if report.bytes[c] < total / area:
            break
        items.append(("dir", c, report.bytes[c]))
        shown += report.bytes[c]
    own = max(0, total - sum(report.bytes[c] for c in report.children[0]))
    if own > 0:
        items.append(("files", 0, own))
    if total - shown - own > 0:
        items.append(("rest", 0, total - shown - own))
    return items


def open_page(checks, page):
    """Opens `page` and waits until it has drawn and the browser painted it."""
    checks.browser.navigate("about:blank")
    checks.browser.call("Page.navigate", {"url": "file://" + page})
    checks.browser.wait_for("document.body && document.body.dataset.drawn", guard_seconds=GUARD_SECONDS)
    checks.browser.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))", await_promise=True)


def check_map(run, checks, report, page):
    browser = checks.browser

    def opens():
        open_page(checks, page)

    def draws():
        facts = checks.js("document.getElementById('facts').textContent")
        check(", {:,} directories, {:,} bytes (".format(report.count, report.bytes[0]) in facts, "the header says %r" % facts)
        last = checks.js("dirgaugeMap.path(%d)" % (report.count - 1))
        check(last == report.path_of(report.count - 1), "the last directory is %r" % last)
        size = checks.js("dirgaugeMap.canvasSize()")
        total = report.bytes[0]
        check(checks.js("dirgaugeMap.bytes(0)") == total, "total %s, the report %d" % (checks.js("dirgaugeMap.bytes(0)"), total))
        want = {(kind, node): weight for kind, node, weight in expected_top(report, size["w"] * size["h"])}
        drawn = checks.layout()
        for r in drawn:
            key = (r["kind"], r["node"])
            check(want.get(key) == r["weight"], "drawn %s, the report has %s" % (r, want.get(key)))
            area = size["w"] * size["h"] * r["weight"] / total
            check(abs(r["w"] * r["h"] - area) <= r["w"] + r["h"], "rectangle %s: area %s, want %s" % (r, r["w"] * r["h"], area))
        # Only slivers thinner than a pixel may be left out.
        seen = {(r["kind"], r["node"]) for r in drawn}
        for key, weight in want.items():
            check(key in seen or size["w"] * size["h"] * weight / total < max(size["w"], size["h"]),
                  "%s of %d bytes not drawn" % (key, weight))
        checks.shot(os.path.basename(page) + ".png")
        return "%d rectangles at the top, %d expected" % (len(drawn), len(want))

    if not run.step("open to first picture", opens) or not run.step("the header, the top level's rectangles", draws):
        return

    # A directory that holds nothing but one subdirectory is one tile with
    # it, which opens at the chain's end: the largest that starts none.
    def own(c):
        return report.bytes[c] - sum(report.bytes[d] for d in report.children[c])
    with_subdirectories = [c for c in sorted(report.children[0], key=lambda c: (-report.bytes[c], c))
                           if len(report.children[c]) > 1 or (report.children[c] and own(c) > 0)]
    if with_subdirectories:
        child = with_subdirectories[0]

        def zoom_in():
            browser.click(*checks.point_in(child))
            browser.wait_for("dirgaugeMap.current() === %d" % child, guard_seconds=GUARD_SECONDS)
            fragment = checks.js("location.hash")
            check(fragment == "#/" + checks.js("encodeURIComponent(%r)" % report.text(child)), "fragment %s" % fragment)
            crumbs = checks.js("[...document.querySelectorAll('#crumbs button')].map((b) => b.textContent)")
            check(crumbs == [report.text(0) or "(base)", report.text(child)], "breadcrumb %s" % crumbs)
            return "into %s" % report.path_of(child)

        def back():
            checks.js("history.back()")
            browser.wait_for("dirgaugeMap.current() === 0", guard_seconds=GUARD_SECONDS)
            crumbs = checks.js("[...document.querySelectorAll('#crumbs button')].map((b) => b.textContent)")
            check(crumbs == [report.text(0) or "(base)"], "breadcrumb %s" % crumbs)
            check(checks.js("location.hash") in ("", "#/"), "fragment %s" % checks.js("location.hash"))

        if run.step("click on the largest subdirectory", zoom_in):
            run.step("back button", back)

    if report.deep:
        node, path = report.deep
        tail = "\\".join(path.split("\\")[-2:])
        hits = report.paths_containing(tail)
        if hits > 100:  # the hit might not be among those shown
            tail = path
            hits = report.paths_containing(tail)

        def finds():
            checks.js("document.getElementById('search').focus()")
            browser.type_text(tail)
            browser.wait_for("document.querySelector('#results p')", guard_seconds=GUARD_SECONDS)
            note = checks.js("document.querySelector('#results p').textContent")
            check(note in ("%d found." % hits, "%d directories; the 100 largest are listed, all are marked on the map." % hits),
                  "the search for %r says %r, the report has %d" % (tail, note, hits))
            found = checks.js("[...document.querySelectorAll('#results button')].map((b) => b.textContent.slice(b.textContent.indexOf('  ') + 2))")
            check(path in found or hits > 100, "%s not among %s" % (path, found[:5]))
            return "\"%s\": %d paths" % (tail, hits)

        def jumps():
            checks.js("[...document.querySelectorAll('#results button')].find((b) => b.textContent.endsWith(%r)).click()" % ("  " + path))
            browser.wait_for("dirgaugeMap.current() === %d" % node, guard_seconds=GUARD_SECONDS)
            crumbs = checks.js("[...document.querySelectorAll('#crumbs button')].length")
            check(crumbs == report.depth[node] + 1, "breadcrumb of %d, depth %d" % (crumbs, report.depth[node]))
            return "to %s" % path

        if run.step("search for a deep directory", finds):
            run.step("click on the hit", jumps)


def check_growth(run, checks, older, newer, page):
    browser = checks.browser
    want = compare(older, newer)

    def opens():
        open_page(checks, page)

    def header():
        facts = checks.js("document.getElementById('facts').textContent")
        old_total, new_total = older.bytes[0], newer.bytes[0]
        difference = new_total - old_total
        sign = "+" if difference > 0 else "\u2212" if difference < 0 else "\u00b1"
        for piece in ("): {:,} bytes (".format(old_total), "): {:,} bytes (".format(new_total),
                      "Difference: {}{:,} bytes".format(sign, abs(difference))):
            check(piece in facts, "%r not in the header %r" % (piece, facts))
        return "totals %d and %d, difference %s%d" % (old_total, new_total, sign, abs(difference))

    def counts():
        got = checks.js("dirgaugeMap.changes()")
        check(got == want, "the page counts %s, the reports %s" % (got, want))
        return ", ".join("%d %s" % (want[k], k) for k in ("grown", "shrunk", "same", "new", "gone"))

    if run.step("growth view: open to first picture", opens) and run.step("growth view: the header", header):
        run.step("growth view: grown, shrunk, new, gone", counts)


def section(args, run, facts):
    heading = "### %s" % os.path.basename(args.report) + (" against %s" % os.path.basename(args.older) if args.older else "")
    text = [heading, "", "%s, %s, %d CPUs, load %s; %s." % (
        datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"), platform.node() or "this machine", os.cpu_count(),
        "%.1f" % os.getloadavg()[0], facts), "", "| step | time | | |", "|---|--:|---|---|"]
    for name, seconds, verdict, detail in run.rows:
        text.append("| %s | %s | %s | %s |" % (name, "%.2f s" % seconds if seconds is not None else "", verdict,
                                             detail.replace("|", "\\|")))
    return "\n".join(text) + "\n"


def put_section(path, text):
    """Puts `text` under SECTION in `path`, in place of an earlier one with
    the same heading."""
    old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    if SECTION not in old:
        old = old.rstrip("\n") + "\n\n" + SECTION + "\n\n"
    head, _, rest = old.partition(SECTION + "\n")
    heading = text.split("\n", 1)[0]
    parts = [p for p in re.split(r"(?m)^(?=### )", rest) if p.strip() and p.split("\n", 1)[0] != heading]
    parts.append(text)
    with open(path, "w", encoding="utf-8") as out:
        out.write(head + SECTION + "\n\n" + "\n".join(p.rstrip("\n") + "\n" for p in parts))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--map", required=True, help="the dirgauge-map program")
    parser.add_argument("report", help="a saved report of dirgauge or dirgauge16")
    parser.add_argument("--older", help="an older report of the same tree, for the growth view")
    parser.add_argument("--out", help="the Markdown file to put the results in (bench/results/map.md)")
    parser.add_argument("--work", help="where the pages and screenshots go (default: a new temporary folder)")
    args = parser.parse_args()
    executable = find_browser()
    if not executable:
        print("no headless Chromium (Debian package chromium-headless-shell) is installed")
        return 2
    work = args.work or tempfile.mkdtemp(prefix="dgmap-real-")
    os.makedirs(work, exist_ok=True)
    run = Run(args)

    newer, seconds = timed(lambda: Report(args.report))
    print("read %s: %d directories in %.1f s" % (args.report, newer.count, seconds), flush=True)
    page = os.path.join(work, "map.html")
    _, convert = timed(lambda: subprocess.run([args.map, args.report, "-o", page], check=True))
    run.rows.append(("dirgauge-map REPORT -o map.html", convert, "pass", "%.1f MB page" % (os.path.getsize(page) / 1e6)))
    facts = "%s: %d directories, %.1f MB, %d bytes at the base, deepest %d levels" % (
        os.path.basename(args.report), newer.count, os.path.getsize(args.report) / 1e6, newer.bytes[0], max(newer.depth))
    older = growth = None
    if args.older:
        older = Report(args.older)
        growth = os.path.join(work, "growth.html")
        _, convert = timed(lambda: subprocess.run([args.map, args.older, args.report, "-o", growth], check=True))
        run.rows.append(("dirgauge-map OLD REPORT -o growth.html", convert, "pass", "%.1f MB page" % (os.path.getsize(growth) / 1e6)))
        facts += "; older %s: %d directories, %.1f MB" % (os.path.basename(args.older), older.count, os.path.getsize(args.older) / 1e6)

    browser = Browser(executable, guard_seconds=GUARD_SECONDS)
    try:
        browser.open_page()
        checks = Checks(types.SimpleNamespace(map=args.map, shots=work), browser, work)
        check_map(run, checks, newer, page)
        if older:
            check_growth(run, checks, older, newer, growth)
        run.step("no console error", lambda: check(not browser.problems(), "the console: %s" % browser.problems()))
    finally:
        browser.close()
    text = section(args, run, facts)
    print(text)
    if args.out:
        put_section(args.out, text)
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
