#!/usr/bin/env python3
"""Benchmark of dirgauge against du, gdu, ncdu, find and two floors.

Run through bench/run.sh (or `make bench`), which installs the peer tools.

Environment:
  DIRGAUGE     the binary to measure (default: build/release/dirgauge/dirgauge)
  QUICK=1      small stand-ins for every tree shape and few runs: a check of
               the bench itself in a few minutes; its report stays out of
               bench/results
  RUNS         measured runs per command (default 10, 2 when QUICK=1)
  HEAVY_RUNS   measured runs per command on the heavy trees (default 3)
  COLD=1       also compare dirgauge, gdu and the floors with the page cache
               dropped (needs root)
  COLD_RUNS    measured runs per command when cold (default 3)
  MILLION=1    also the tree of 1,000,000 directories
  TREES        only these trees (names separated by spaces); the report then
               gets a file of its own and latest.md is left alone
  TMPDIR       where the fixture trees are cached (under dirgauge-bench/)
  BENCH_NOTE   a sentence put at the top of the report (say the machine was busy)

The report goes to bench/results/ only when the measured binary is the
repository's release build and the run is not quick; anything else is a
trial run and its report stays in the cache folder, so it cannot be
committed by accident.
"""
import datetime
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import plot
import report
import scan_thread
import trees
from common import (BENCH_DIR, FLOORWALK_SRC, MKTREE, REPO, core_count, cpu_steps, die, env_int,
                    log, pinned, sha256_of)

sys.path.insert(0, str(REPO / "tools"))
import report_format  # noqa: E402

# Where the measured commands write their output (tmpfs when there is one).
SINK_DIR = Path("/dev/shm") if Path("/dev/shm").is_dir() else Path(os.environ.get("TMPDIR", "/tmp"))
OUTPUT_FILE = SINK_DIR / "dirgauge-bench-output"
RELEASE_BINARY = REPO / "build" / "release" / "dirgauge" / "dirgauge"
TIME = "/usr/bin/time"
DROP_CACHES = report.DROP_CACHES


# --------------------------------------------------------------------------
# Tools


def build_floorwalk(cache):
    """Compile floorwalk once per version of its source."""
    digest = sha256_of(FLOORWALK_SRC)[:12]
    binary = cache / f"floorwalk-{digest}"
    if not binary.exists():
        log(f"building floorwalk from {FLOORWALK_SRC}")
        tmp = binary.with_suffix(".tmp")
        subprocess.run(["cc", "-O2", "-pthread", "-o", str(tmp), str(FLOORWALK_SRC)],
                       check=True)
        tmp.rename(binary)
    return binary


def gdu_flags():
    """Non-interactive, no progress bar, apparent size.

    gdu has renamed flags between releases, so the installed one is asked
    rather than trusted to match what was true when this was written.
    """
    help_text = subprocess.run(["gdu", "--help"], capture_output=True, text=True).stdout
    wanted = [("-n", "--non-interactive"), ("-p", "--no-progress"),
              ("-a", "--show-apparent-size")]
    missing = [long for _, long in wanted if long not in help_text]
    if missing:
        die(f"the installed gdu lacks {', '.join(missing)}; adapt gdu_flags() in {__file__}")
    return [short for short, _ in wanted]


def first_line(argv):
    try:
        out = subprocess.run(argv, capture_output=True, text=True).stdout
    except OSError:
        return "?"
    return out.strip().splitlines()[0] if out.strip() else "?"


def tool_versions(floorwalk):
    gdu = first_line(["gdu", "--version"]).replace("Version:", "").strip()
    return {
        "hyperfine": first_line(["hyperfine", "--version"]),
        "du": first_line(["du", "--version"]),
        "find": first_line(["find", "--version"]),
        "gdu": f"gdu {gdu}",
        "ncdu": first_line(["ncdu", "--version"]),
        "floorwalk": f"bench/floorwalk.c (source sha256 {floorwalk.name.split('-')[-1]}, cc -O2)",
        "mktree.py": f"bench/mktree.py (sha256 {sha256_of(MKTREE)[:12]})",
    }


def repo_revision():
    def git(*args):
        return subprocess.run(["git", "--no-optional-locks", "-C", str(REPO), *args],
                              capture_output=True, text=True)
    head = git("rev-parse", "--short", "HEAD")
    if head.returncode != 0:
        return "no commit yet"
    dirty = git("status", "--porcelain", "--untracked-files=no").stdout.strip()
    return head.stdout.strip() + (" with uncommitted changes" if dirty else "")




# --------------------------------------------------------------------------
# Commands and measurements


class Command:
    """One measured command; `argv` runs it directly, `shell` under hyperfine.

    Its output goes to a regular file in tmpfs, or with `pipe` into a pipe
    that hyperfine drains (a chain's report is gigabytes)."""

    def __init__(self, key, label, argv, env=None, pipe=False):
        self.key, self.label, self.argv, self.env, self.pipe = key, label, argv, env or {}, pipe

    @property
    def shell(self):
        # A regular file, not /dev/null: dirgauge writes unbuffered to a
        # character device, as its users' terminals need, and every tool
        # gets the same kind of output.
        prefix = "".join(f"{k}={shlex.quote(v)} " for k, v in self.env.items())
        line = prefix + " ".join(shlex.quote(a) for a in self.argv)
        return line if self.pipe else line + " > " + shlex.quote(str(OUTPUT_FILE))


def floor_commands(floorwalk, tree, saved, threads, key, label, prefix=()):
    """The walk floor and the floor with the report, with `threads` walkers."""
    walk = [str(floorwalk), "-j", str(threads)]
    return [(f"fw{key}", f"walk floor -j {threads}{label}", [*prefix, *walk, tree]),
            (f"fr{key}", f"floor + report -j {threads}{label}", [*prefix, *walk, "-r", saved, tree])]


def peer_commands(tools, tree, saved, shape, dirgauge16=None):
    dirgauge, floorwalk, cores, gdu = tools
    t = str(tree)
    rows = [("dirgauge", "dirgauge", [dirgauge, t])]
    if dirgauge16:
        # The DOS edition, on the one tree that fits its heap.
        rows.append(("dirgauge16", "dirgauge16", [dirgauge16, t]))
    # On one CPU dirgauge reads no directory ahead: the scan does it all.
    rows.append(("dirgauge1", "dirgauge, 1 CPU", pinned(1) + [dirgauge, t]))
    rows.append(("du", "du -b", ["du", "-b", t]))
    if not shape.chain:
        rows.append(("gdu", "gdu " + " ".join(gdu), ["gdu", *gdu, t]))
    if not shape.heavy and not shape.chain:
        # -0: no progress display, the counterpart of gdu's -p.
        rows.append(("ncdu", "ncdu -0 -o /dev/null", ["ncdu", "-0", "-o", "/dev/null", t]))
        rows.append(("find", "find -printf '%s\\n'", ["find", t, "-printf", "%s\\n"]))
    if shape.heavy and not shape.chain:
        rows = [r for r in rows if r[0] != "du"]
    rows += floor_commands(floorwalk, t, str(saved), 1, "1", "")
    rows += floor_commands(floorwalk, t, str(saved), cores, "N", "")
    return [Command(k, label, argv, pipe=bool(shape.chain)) for k, label, argv in rows]


def scaling_commands(tools, tree, saved, shape):
    """dirgauge, the floors and gdu pinned to 1, 2, 4, 8 and every CPU."""
    dirgauge, floorwalk, cores, gdu = tools
    t = str(tree)
    commands = []
    for n in cpu_steps(cores):
        on = f" on {n} CPUs"
        rows = [(f"dg@{n}", f"dirgauge{on}", pinned(n) + [dirgauge, t], {})]
        rows += [(k, label, argv, {}) for k, label, argv in
                 floor_commands(floorwalk, t, str(saved), n, f"@{n}", on, pinned(n))]
        if not shape.chain:
            rows.append((f"gdu@{n}", f"gdu, GOMAXPROCS={n}{on}", pinned(n) + ["gdu", *gdu, t],
                         {"GOMAXPROCS": str(n)}))
        commands += [Command(k, label, argv, env, pipe=bool(shape.chain)) for k, label, argv, env in rows]
    return commands


def clean_env(extra=None):
    env = dict(os.environ)
    env.update(extra or {})
    return env


def hyperfine(commands, json_out, runs, warmup, prepare=None):
    """Median, mean, spread and user time per command key, from one
    side-by-side run."""
    argv = ["hyperfine", "--warmup", str(warmup), "--runs", str(runs),
            "--export-json", str(json_out)]
    if any(c.pipe for c in commands):
        argv.append("--output=pipe")
    if prepare:
        argv += ["--prepare", prepare]
    for c in commands:
        argv += ["-n", c.label, c.shell]
    if subprocess.run(argv, env=clean_env()).returncode != 0:
        die("hyperfine failed (a command exited with an error; see above)")
    by_label = {r["command"]: r for r in json.loads(Path(json_out).read_text())["results"]}
    return {c.key: by_label[c.label] for c in commands}


def time_v(command):
    """Peak RSS (MiB) and context switches of one run, from /usr/bin/time -v."""
    with tempfile.NamedTemporaryFile("r") as report:
        run = subprocess.run([TIME, "-v", "-o", report.name, *command.argv],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, env=clean_env(command.env))
        text = report.read()
    if run.returncode != 0:
        die(f"{command.shell} failed with status {run.returncode}: {run.stderr.strip()}")

    def field(label):
        match = re.search(label + r": (\d+)", text)
        if not match:
            die(f"no {label!r} in the output of {TIME} -v for {command.shell}")
        return int(match.group(1))

    switches = field(r"Voluntary context switches") + field(r"Involuntary context switches")
    return field(r"Maximum resident set size \(kbytes\)") / 1024, switches


def peak_rss_mib(command):
    return time_v(command)[0]


def futex_calls(command):
    """futex system calls of one run, all threads, from strace -f -c."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["strace", "-f", "-c", "-e", "trace=futex", "-o", report.name, *command.argv],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=clean_env(command.env))
        text = report.read()
    match = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?futex$", text, re.M)
    return int(match.group(1)) if match else 0


def run_report(dirgauge, tree, prefix, save=None):
    """Run dirgauge once into a pipe and summarise what it printed; with
    `save`, keep the report in that file (the floor with the report copies it)."""
    digest = hashlib.sha256()
    size = 0
    root_total = None
    reader = report_format.Reader()
    kept = open(save, "wb") if save else None
    proc = subprocess.Popen(prefix + [dirgauge, str(tree)], stdout=subprocess.PIPE, env=clean_env())
    for line in proc.stdout:
        if kept:
            kept.write(line)
        digest.update(line)
        size += len(line)
        directory = reader.feed(line)
        if directory and directory.depth == 0:
            root_total = directory.total
    status = proc.wait()
    if kept:
        kept.close()
    return dict(status=status, bytes=size, lines=reader.directories, root=root_total, sha=digest.hexdigest())


def check_dirgauge(dirgauge, tree, stamp, save):
    """Refuse to time a binary that fails; describe how far its report is right.

    Exit status and a non-empty report are required, so a broken build
    cannot post a fast result. The rest is reported, not enforced: the
    test suite owns correctness, the benchmark only flags what looks off.
    """
    default = run_report(dirgauge, tree, [], save)
    single = run_report(dirgauge, tree, pinned(1))
    for label, r in (("", default), (" on one CPU", single)):
        if r["status"] != 0:
            die(f"{dirgauge} {tree}{label} exited with status {r['status']}; not measuring it")
        if r["bytes"] == 0:
            die(f"{dirgauge} {tree}{label} printed nothing; not measuring it")
    notes, warnings = ["exit status 0"], []

    def expect(ok, good, bad):
        (notes if ok else warnings).append(good if ok else bad)

    if default["lines"] == 0:
        warnings.append("the output has no report lines (a stand-in binary?)")
    else:
        expect(default["lines"] == stamp["dirgauge_dirs"],
               f"{default['lines']:,} report lines",
               f"{default['lines']:,} report lines, expected {stamp['dirgauge_dirs']:,}")
        expect(default["root"] == stamp["dirgauge_bytes"],
               f"root total {stamp['dirgauge_bytes']:,} bytes",
               f"root total {default['root']}, expected {stamp['dirgauge_bytes']:,}")
    expect(default["sha"] == single["sha"], "same report with 1 worker",
           "the report with 1 worker differs from the default one")
    for w in warnings:
        log(f"WARNING ({tree.name}): {w}")
    return notes, warnings, default["bytes"]


def cold_cache_available():
    if os.geteuid() != 0:
        return "not running as root"
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    except OSError as e:
        return f"writing /proc/sys/vm/drop_caches failed: {e.strerror}"
    return None




def run_depth(dirgauge, cache):
    """The Markdown section of bench/depth.py: peak RSS on chains of 1,000,
    10,000 and 40,000 levels."""
    run = subprocess.run([sys.executable, str(BENCH_DIR / "depth.py"), dirgauge, str(cache)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        die(f"depth.py failed with status {run.returncode}: {run.stderr.strip()}")
    return run.stdout.strip().splitlines()


def machine_facts(cache):
    cpu = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem_gib = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    fstype = "?"
    best = ""
    target = os.path.realpath(cache)
    for line in Path("/proc/mounts").read_text().splitlines():
        fields = line.split()
        mount = fields[1].replace("\\040", " ")
        inside = target == mount or target.startswith(mount.rstrip("/") + "/")
        if inside and len(mount) >= len(best):
            best, fstype = mount, fields[2]
    return cpu, mem_gib, fstype



# --------------------------------------------------------------------------


def measure_tree(shape, path, manifest, stamp, tools, ctx):
    dirgauge, floorwalk, cores, gdu = tools
    saved = ctx["cache"] / "reports" / f"{shape.name}.txt"
    saved.parent.mkdir(exist_ok=True)
    notes, warnings, report_bytes = check_dirgauge(dirgauge, path, stamp, saved)
    runs, warmup = (ctx["heavy_runs"], 1) if shape.heavy else (ctx["runs"], ctx["warmup"])
    dg16 = ctx["dirgauge16"] if shape.name == "small" else None
    commands = peer_commands(tools, path, saved, shape, dg16)
    run_dir = ctx["run_dir"]
    log(f"timing on the {shape.name} tree")
    timing = hyperfine(commands, run_dir / f"{shape.name}.json", runs, warmup)
    # One more run each under /usr/bin/time; not on a chain, whose report
    # would go to /dev/null in pieces and take minutes (depth.py measures
    # chains' memory).
    rss = {} if shape.chain else {c.key: peak_rss_mib(c) for c in commands}
    result = dict(shape=shape, manifest=manifest, stamp=stamp, timing=timing, rss=rss, notes=notes,
                  warnings=warnings, report_bytes=report_bytes)
    if stamp.get("equal_work"):
        log(f"scaling on the {shape.name} tree")
        result["steps"] = cpu_steps(cores)
        result["scaling"] = hyperfine(scaling_commands(tools, path, saved, shape),
                                      run_dir / f"{shape.name}-scaling.json", runs, warmup)
    if stamp.get("equal_work") and not shape.chain:
        by_key = {c.key: c for c in commands}
        result["futex"] = dict(dirgauge=futex_calls(by_key["dirgauge"]), fwN=futex_calls(by_key["fwN"]),
                               dg_switches=time_v(by_key["dirgauge"])[1], fw_switches=time_v(by_key["fwN"])[1])
    if ctx["cold_on"] and not shape.heavy and not shape.chain:
        log(f"timing on the {shape.name} tree with a cold page cache")
        fast = [c for c in commands if c.key in ("dirgauge", "gdu", "fwN", "frN")]
        result["cold"] = hyperfine(fast, run_dir / f"{shape.name}-cold.json", env_int("COLD_RUNS", 3), 0,
                                   prepare=DROP_CACHES)
    return result


def find_dirgauge():
    dirgauge = os.environ.get("DIRGAUGE") or str(RELEASE_BINARY)
    dirgauge = shutil.which(dirgauge) or dirgauge
    if not os.access(dirgauge, os.X_OK) or os.path.isdir(dirgauge):
        die(f"no dirgauge binary at {dirgauge}; build it with "
            "`cmake --preset release && cmake --build --preset release` or set DIRGAUGE")
    return os.path.abspath(dirgauge)


def check_tools():
    for path in (MKTREE, FLOORWALK_SRC, scan_thread.SHIM_SRC):
        if not path.exists():
            die(f"{path} is missing")
    for tool in ("hyperfine", "du", "find", "gdu", "ncdu", "cc", "strace", "taskset", TIME):
        if not shutil.which(tool):
            die(f"{tool} is not installed; bench/run.sh installs it")


def settings():
    """The run's choices, from the environment."""
    quick = os.environ.get("QUICK") == "1"
    want_cold = os.environ.get("COLD") == "1"
    shapes = trees.quick_trees() if quick else trees.full_trees(os.environ.get("MILLION") == "1")
    chosen = os.environ.get("TREES", "").split()
    if chosen:
        known = [s.name for s in shapes]
        unknown = [name for name in chosen if name not in known]
        if unknown:
            die(f"TREES names {', '.join(unknown)}; the trees of this run are {', '.join(known)}")
        shapes = [s for s in shapes if s.name in chosen]
    return dict(quick=quick, subset=bool(chosen), want_cold=want_cold, shapes=shapes,
                runs=env_int("RUNS", 2 if quick else 10), warmup=1 if quick else 3,
                heavy_runs=env_int("HEAVY_RUNS", 3), note=os.environ.get("BENCH_NOTE", "").strip())


def main():
    ctx = settings()
    dirgauge = find_dirgauge()
    dirgauge16 = os.path.join(os.path.dirname(os.path.dirname(dirgauge)), "dirgauge16", "dirgauge16")
    release = RELEASE_BINARY.exists() and os.path.samefile(dirgauge, RELEASE_BINARY)
    binary_sha = sha256_of(dirgauge)
    if not release:
        log(f"{dirgauge} is not the release build at {RELEASE_BINARY}: "
            "a trial run, its report stays out of bench/results")
    check_tools()

    cache = Path(os.environ.get("TMPDIR") or "/tmp") / "dirgauge-bench"
    cache.mkdir(parents=True, exist_ok=True)
    runs_note = (f"{ctx['warmup']} warm-up and {ctx['runs']} measured runs per command; "
                 f"1 and {ctx['heavy_runs']} on the heavy trees, where each run takes seconds")
    needs = trees.announce_needs(ctx["shapes"], cache, SINK_DIR, ctx["want_cold"], runs_note,
                                 ctx["quick"])
    cores = core_count()
    floorwalk = build_floorwalk(cache)
    gdu = gdu_flags()
    stamp_now = datetime.datetime.now()
    # hyperfine's JSON is staged here and copied next to the report only once
    # the whole run has succeeded; a failed run's leftovers go at the next start.
    run_dir = cache / "json-staging"
    shutil.rmtree(run_dir, ignore_errors=True)
    run_dir.mkdir()

    load_at_start = os.getloadavg()
    cold_reason = cold_cache_available() if ctx["want_cold"] else "not asked for (COLD=1)"
    cold_on = ctx["want_cold"] and cold_reason is None
    if ctx["want_cold"] and not cold_on:
        log(f"cold-cache comparison skipped: {cold_reason}")
    ctx.update(cache=cache, run_dir=run_dir, cold_on=cold_on,
               dirgauge16=dirgauge16 if os.access(dirgauge16, os.X_OK) else None)

    tools = (dirgauge, floorwalk, cores, gdu)
    results = {}
    memory = []
    measured = []
    for shape in ctx["shapes"]:
        path, manifest, stamp = trees.ensure_tree(cache, shape, floorwalk, cores)
        measured.append((shape.name, path, stamp["dirgauge_dirs"]))
        result = measure_tree(shape, path, manifest, stamp, tools, ctx)
        results[shape.name] = result
        walked, rss = stamp["dirgauge_dirs"], result["rss"]
        if shape.heavy and not shape.chain:
            memory += [(shape.name, "dirgauge", walked, rss["dirgauge"]),
                       (shape.name, "dirgauge, 1 CPU", walked, rss["dirgauge1"])]
        if "dirgauge16" in rss:
            memory += [(shape.name, "dirgauge", walked, rss["dirgauge"]),
                       (shape.name, "dirgauge16", walked, rss["dirgauge16"])]

    log("peak memory on deep chains")
    chains = run_depth(dirgauge, cache)
    log("the scan thread's cost per directory")
    chains += [""] + scan_thread.section(dirgauge, cache, measured)

    # A rebuild in the middle of a run would mix two programs in one table.
    changed = sha256_of(dirgauge) != binary_sha
    if changed:
        log(f"{dirgauge} changed during the run: the figures mix two builds; "
            "the report is kept out of bench/results")
    committed = release and not changed and not ctx["quick"]

    cpu, mem_gib, fstype = machine_facts(cache)
    # The command list is shown with placeholders, not one tree's paths.
    shown_tools = ("dirgauge", "floorwalk", cores, gdu)
    shown = peer_commands(shown_tools, "TREE", "REPORT", ctx["shapes"][0], "dirgauge16") + \
        scaling_commands(shown_tools, "TREE", "REPORT", ctx["shapes"][0])
    date = stamp_now.date().isoformat()
    cold_text = "measured on the trees that are not heavy" if cold_on else f"skipped, {cold_reason}"
    facts = dict(date=date, cores=cores, cpu=cpu, mem_gib=mem_gib, fstype=fstype, cache=cache,
                 dirgauge=dirgauge, release=release, binary_sha=binary_sha[:12], changed=changed,
                 quick=ctx["quick"], note=ctx["note"], revision=repo_revision(),
                 versions=tool_versions(floorwalk), runs=ctx["runs"], warmup=ctx["warmup"],
                 heavy_runs=ctx["heavy_runs"], commands=shown,
                 load=(load_at_start, os.getloadavg()), cold=cold_text, needs=needs)

    out_dir = BENCH_DIR / "results" if committed else cache / "trial-results"
    stem = f"{date}-{cores}cores"
    if ctx["subset"]:
        # Part of the trees: its own file, and latest.md stays the last full run.
        stem += "-" + "-".join(shape.name for shape in ctx["shapes"])
    # Old JSON goes first: a cold run's file must not outlive the run it came from.
    # A run of some trees keeps its JSON apart, beside the last full run's.
    json_dir = out_dir / (f"json-{stem}" if ctx["subset"] else "json")
    shutil.rmtree(json_dir, ignore_errors=True)
    json_dir.mkdir(parents=True)
    # latest.md shows the dated run's plots; latest-*.svg are made beside
    # them for a look at the last run, and are not kept in the repository.
    pictures = plot.write_plots(results, out_dir, stem)
    if not ctx["subset"]:
        plot.write_plots(results, out_dir, "latest")
    for name in ([stem] if ctx["subset"] else ["latest", stem]):
        text = report.write_report(facts, results, memory, chains, pictures)
        (out_dir / f"{name}.md").write_text(text)
    for j in run_dir.glob("*.json"):
        shutil.copy(j, json_dir / j.name)
    print()
    print(text)
    log(f"report written to {out_dir / (stem + '.md')}"
        + ("" if ctx["subset"] else " and latest.md") + ", with plots beside them")


if __name__ == "__main__":
    main()
