#!/usr/bin/env python3
"""Speed and memory of dirgauge-map --browse on a large report, in tmux.

    browse_bench.py --map build/release/dirgauge-map/dirgauge-map --report R [--older O] [--runs 3]

It measures, for the report alone and (with --older) for the growth view:

- the first screen: from asking tmux to start the program to the screen's
  arrival in the pane (reading the report included), told by the frame
  counter the program puts in the window title under
  DIRGAUGE_MAP_FRAME_TITLE;
- every key of a walk through the tree (moves, pages, entering and leaving,
  the orders, own bytes, a search and its hits): from sending the key to
  its screen in the pane, and the program's own time from reading the key
  to having written its screen;
- the largest resident memory (/usr/bin/time), beside that of making the
  page of the same reports.

Each figure is the best of --runs runs: the machine is shared, and the
best run is the one least disturbed by others. Not a test: nothing here
passes or fails.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The walk: (what, tmux key names, how many keys the program reads).
WALK = [
    ("down", ["j"], 1),
    ("page down", ["NPage"], 1),
    ("end", ["End"], 1),
    ("home", ["Home"], 1),
    ("enter", ["Enter"], 1),
    ("enter", ["Enter"], 1),
    ("back", ["BSpace"], 1),
    ("sort by name", ["s"], 1),
    ("sort on", ["s"], 1),
    ("own bytes", ["o"], 1),
    ("total bytes", ["o"], 1),
    ("search prompt", ["/"], 1),
]


def tmux(socket, *args):
    return subprocess.run(["tmux", "-S", socket] + list(args), check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def counts(socket):
    title = tmux(socket, "display-message", "-p", "-t", "b", "#{pane_title}").strip()
    found = re.fullmatch(r"dirgauge-map frame (\d+) keys (\d+) ms ([\d.]+)", title)
    return (int(found.group(1)), int(found.group(2)), float(found.group(3))) if found else (0, 0, 0.0)


def wait_for(socket, keys=None, frames=None):
    while True:
        f, k, ms = counts(socket)
        if (keys is None or k >= keys) and (frames is None or f >= frames):
            return k, ms
        time.sleep(0.001)


def one_run(args, reports, search, work, run):
    socket = os.path.join(work, "tmux-%d" % run)  # a server of its own: the last one may still be leaving
    memory = os.path.join(work, "memory")
    command = ["env", "LANG=C.UTF-8", "DIRGAUGE_MAP_FRAME_TITLE=1", "/usr/bin/time", "-f", "%M", "-o", memory,
               args.map] + reports + ["--browse"]
    start = time.perf_counter()
    tmux(socket, "-f", "/dev/null", "new-session", "-d", "-s", "b", "-x", "80", "-y", "24",
         " ".join("'%s'" % a for a in command) + "; sleep 1000")
    keys, _ = wait_for(socket, frames=1)
    first = time.perf_counter() - start
    walk = WALK + [("search", [search, "Enter"], len(search.encode()) + 1), ("next hit", ["n"], 1),
                   ("previous hit", ["N"], 1)]
    times = []
    for what, sent, count in walk:
        start = time.perf_counter()
        for piece in sent:  # a text goes literally, a key by its name
            literal = ["-l"] if piece == search else []
            tmux(socket, "send-keys", "-t", "b", *literal, piece)
        keys, own = wait_for(socket, keys=keys + count)
        times.append((what, time.perf_counter() - start, own))
    tmux(socket, "send-keys", "-t", "b", "q")
    while not os.path.exists(memory) or os.path.getsize(memory) == 0:
        time.sleep(0.01)
    tmux(socket, "kill-server")
    with open(memory) as text:
        resident = int(text.read().split()[-1])
    os.remove(memory)
    return first, times, resident


def page_memory(args, reports, work):
    memory = os.path.join(work, "page-memory")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory, args.map] + reports +
                   ["-o", os.path.join(work, "page.html")], check=True)
    with open(memory) as text:
        return int(text.read().split()[-1])


def measure(args, reports, search, work):
    best_first, best_keys, best_memory = None, None, None
    for run in range(args.runs):
        first, times, resident = one_run(args, reports, search, work, run)
        best_first = first if best_first is None else min(best_first, first)
        best_memory = resident if best_memory is None else min(best_memory, resident)
        if best_keys is None:
            best_keys = times
        else:
            best_keys = [(w, min(a, t), min(b, o)) for (w, a, b), (_, t, o) in zip(best_keys, times)]
    return best_first, best_keys, best_memory, page_memory(args, reports, work)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--map", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--older")
    parser.add_argument("--search", default="pkg_5548", help="a text the search finds a few times")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        print("tmux (Debian package tmux) is missing")
        return 1
    work = tempfile.mkdtemp(prefix="dgbrowse-bench-")
    try:
        views = [("one report", [args.report])]
        if args.older:
            views.append(("growth", [args.older, args.report]))
        for name, reports in views:
            first, keys, resident, page = measure(args, reports, args.search, work)
            size = sum(os.path.getsize(r) for r in reports) / 1e6
            print("## %s (%.0f MB of report)\n" % (name, size))
            print("| measure | figure | target |")
            print("|---|---|---|")
            print("| first screen, reading included | %.3f s | 1 s |" % first)
            for what, seconds, own in keys:
                print("| key: %s | %.1f ms in the pane, %.1f ms in the program | 50 ms |" % (what, seconds * 1e3, own))
            print("| largest resident memory | %.1f MB (the page: %.1f MB) | no more than the page |\n"
                  % (resident / 1024, page / 1024))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
