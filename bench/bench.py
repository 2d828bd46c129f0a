#!/usr/bin/env python3
"""Benchmark of dirgauge against du, gdu, ncdu, find and the syscall floor.

Run through bench/run.sh (or `make bench`), which installs the peer tools.

Environment:
  DIRGAUGE   the binary to measure (default: build/release/dirgauge/dirgauge)
  RUNS       measured runs per command on a warm cache (default 10)
  COLD=1     also compare dirgauge, gdu and the floor with the page cache dropped
  COLD_RUNS  measured runs per command when cold (default 3)
  MILLION=1  also the tree of 1,000,000 directories (times, scaling, memory)
  MILLION_RUNS measured runs per command on it (default 3)
  TMPDIR     where the fixture trees are cached (under dirgauge-bench/)

The report goes to bench/results/ only when the measured binary is the
repository's release build; anything else is a trial run and its report stays
in the cache folder, so it cannot be committed by accident.
"""
import datetime
import hashlib
import json
import os
import platform
import re
import runpy
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# Runs a command on one CPU, where dirgauge uses no read-ahead workers.
ONE_CPU = ["taskset", "-c", "0"]
# Where every measured command writes its output (tmpfs when there is one).
OUTPUT_FILE = (Path("/dev/shm") if Path("/dev/shm").is_dir() else Path(os.environ.get("TMPDIR", "/tmp"))) / "dirgauge-bench-output"

BENCH_DIR = Path(__file__).resolve().parent
REPO = BENCH_DIR.parent
SHARED_BENCH = REPO.parent / "shared" / "bench"
MKTREE = SHARED_BENCH / "mktree.py"
LIMITWALK_SRC = SHARED_BENCH / "limitwalk.c"
RELEASE_BINARY = REPO / "build" / "release" / "dirgauge" / "dirgauge"
TIME = "/usr/bin/time"

WARMUP = 3
MILLION_PARAMS = dict(dirs=1_000_000, files=100_000, depth=12, seed=3)
# Directory-heavy: ten directories for every file.
DIRS100K_PARAMS = dict(dirs=100_000, files=10_000, depth=12, seed=2)
DROP_CACHES = "sync; echo 3 > /proc/sys/vm/drop_caches"


def log(msg):
    print(f"bench: {msg}", file=sys.stderr, flush=True)


def die(msg):
    log(msg)
    sys.exit(1)


def env_int(name, default):
    raw = os.environ.get(name, "")
    if not raw:
        return default
    try:
        value = int(raw)
    except ValueError:
        die(f"{name}={raw!r} is not a number")
    if value < 1:
        die(f"{name} must be at least 1")
    return value


def sha256_of(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def core_count():
    # Affinity, not the machine's total: a CI runner pinned to 2 cores of a
    # big host must be measured (and labelled) as a 2-core machine.
    return len(os.sched_getaffinity(0))


# --------------------------------------------------------------------------
# Tools


def build_limitwalk(cache):
    """Compile limitwalk once per version of its source."""
    digest = sha256_of(LIMITWALK_SRC)[:12]
    binary = cache / f"limitwalk-{digest}"
    if not binary.exists():
        log(f"building limitwalk from {LIMITWALK_SRC}")
        tmp = binary.with_suffix(".tmp")
        subprocess.run(["cc", "-O2", "-pthread", "-o", str(tmp), str(LIMITWALK_SRC)],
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


def tool_versions(limitwalk):
    gdu = first_line(["gdu", "--version"]).replace("Version:", "").strip()
    return {
        "hyperfine": first_line(["hyperfine", "--version"]),
        "du": first_line(["du", "--version"]),
        "find": first_line(["find", "--version"]),
        "gdu": f"gdu {gdu}",
        "ncdu": first_line(["ncdu", "--version"]),
        "limitwalk": f"limitwalk (source sha256 {limitwalk.name.split('-')[-1]}, cc -O2)",
        "mktree.py": f"mktree.py (sha256 {sha256_of(MKTREE)[:12]})",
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
# Fixture trees


def load_mktree_presets():
    # Read from mktree.py itself so the two can never disagree on a preset.
    return runpy.run_path(str(MKTREE))["PRESETS"]


def check_space(where, dirs, files, label):
    """Refuse to start a tree that cannot fit, instead of failing half way.

    Every directory takes at least one 4 KiB block; files are small or
    sparse, so 8 KiB each is a generous bound.
    """
    need_bytes = dirs * 4096 + files * 8192 + (64 << 20)
    need_inodes = int((dirs + files) * 1.01) + 1000
    st = os.statvfs(where)
    have_bytes = st.f_bavail * st.f_frsize
    # Some file systems (btrfs) allocate inodes on demand and report 0.
    have_inodes = st.f_favail if st.f_files else None
    short = have_bytes < need_bytes or (have_inodes is not None and have_inodes < need_inodes)
    if short:
        have_i = "unlimited" if have_inodes is None else f"{have_inodes:,}"
        die(f"not enough free space in {where} for the {label} tree: it needs about "
            f"{need_bytes / 2**20:,.0f} MiB and {need_inodes:,} inodes, there are "
            f"{have_bytes / 2**20:,.0f} MiB and {have_i} inodes free. "
            f"Free some space or point TMPDIR at a larger file system.")


def limitwalk_matches(limitwalk, tree, manifest):
    """A full walk agrees with the manifest: the tree is complete and unchanged."""
    run = subprocess.run([str(limitwalk), "-j", str(core_count()), str(tree)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return False
    got = dict(kv.split("=") for kv in run.stdout.split())
    return (int(got["dirs"]) == manifest["dirs_total_incl_root"]
            and int(got["reg"]) == manifest["regular_files"] + manifest["extra_hardlink_names"]
            and int(got["symlinks"]) == manifest["symlinks"]
            and int(got["bytes"]) == manifest["bytes_regular_all_names"] + manifest["bytes_symlinks"])


def dirgauge_view(root):
    """The directory count and root total a correct dirgauge reports for root.

    It descends into every directory except those whose names begin with a
    dot, counts every other entry with its own size (links are not
    followed) and a hard-linked file once.
    """
    dirs = total = 0
    seen = set()
    pending = [str(root)]
    while pending:
        path = pending.pop()
        dirs += 1
        with os.scandir(path) as entries:
            for entry in entries:
                if entry.is_dir(follow_symlinks=False):
                    if not entry.name.startswith("."):
                        pending.append(entry.path)
                    continue
                st = entry.stat(follow_symlinks=False)
                if st.st_nlink > 1:
                    if (st.st_dev, st.st_ino) in seen:
                        continue
                    seen.add((st.st_dev, st.st_ino))
                total += st.st_size
    return dirs, total


def rename_dot_directories(root):
    """Give every directory whose name begins with a dot a name without it.

    dirgauge does not descend into such directories while every peer does;
    with them renamed, every tool walks the same tree. Counts and bytes are
    unchanged (names are unique by construction; symlink targets are kept as
    they are and never followed).
    """
    for top, dirs, _ in os.walk(root):
        for i, name in enumerate(dirs):
            if name.startswith("."):
                os.rename(os.path.join(top, name), os.path.join(top, "_" + name[1:]))
                dirs[i] = "_" + name[1:]


def ensure_tree(cache, name, params, preset, limitwalk, equal_work=False):
    """Return (path, manifest, stamp) of a complete fixture tree.

    The tree is kept between runs; it is rebuilt when it is missing, when it
    was made by another version of mktree.py or with other parameters, or
    when a walk no longer agrees with its manifest. With `equal_work` its
    dot-directories are renamed, so that dirgauge walks what the peers walk.
    """
    trees = cache / "trees"
    trees.mkdir(parents=True, exist_ok=True)
    out = trees / name
    manifest_path = trees / f"{name}.manifest.json"
    stamp_path = trees / f"{name}.bench.json"
    mktree_sha = sha256_of(MKTREE)

    def current():
        try:
            manifest = json.loads(manifest_path.read_text())
            stamp = json.loads(stamp_path.read_text())
        except (OSError, ValueError):
            return None
        args = manifest.get("args", {})
        if (stamp.get("mktree_sha256") != mktree_sha
                or stamp.get("equal_work", False) != equal_work
                or any(args.get(k) != v for k, v in params.items())
                or not out.is_dir()
                or not limitwalk_matches(limitwalk, out, manifest)):
            return None
        return manifest, stamp

    found = current()
    if found:
        return out, found[0], found[1]

    check_space(trees, params["dirs"], params["files"], name)
    stamp_path.unlink(missing_ok=True)
    manifest_path.unlink(missing_ok=True)
    if preset:
        how = ["--preset", name]
    else:
        how = [f"--{k}={v}" for k, v in params.items()]
    log(f"making the {name} tree ({params['dirs']:,} dirs, {params['files']:,} files) "
        f"in {out}; this is done once and cached")
    subprocess.run([sys.executable, str(MKTREE), *how, "--force", str(out)],
                   check=True, stdout=subprocess.DEVNULL)
    manifest = json.loads(manifest_path.read_text())
    if not limitwalk_matches(limitwalk, out, manifest):
        die(f"the new {name} tree in {out} does not match its manifest")
    if equal_work:
        rename_dot_directories(out)
    dirs, total = dirgauge_view(out)
    stamp = {"mktree_sha256": mktree_sha, "dirgauge_dirs": dirs, "dirgauge_bytes": total,
             "equal_work": equal_work}
    stamp_path.write_text(json.dumps(stamp, indent=1))
    return out, manifest, stamp


# --------------------------------------------------------------------------
# Commands and measurements


class Command:
    """One measured command; `argv` runs it directly, `shell` under hyperfine."""

    def __init__(self, key, label, argv, env=None):
        self.key, self.label, self.argv, self.env = key, label, argv, env or {}

    @property
    def shell(self):
        # A regular file, not /dev/null: dirgauge writes unbuffered to a
        # character device, as its users' terminals need, and every tool
        # gets the same kind of output.
        prefix = "".join(f"{k}={shlex.quote(v)} " for k, v in self.env.items())
        return prefix + " ".join(shlex.quote(a) for a in self.argv) + " > " + shlex.quote(str(OUTPUT_FILE))


def pinned(cpus):
    """taskset prefix for the first `cpus` CPUs this process may use."""
    allowed = sorted(os.sched_getaffinity(0))[:cpus]
    return ["taskset", "-c", ",".join(map(str, allowed))]


def peer_commands(dirgauge, limitwalk, tree, cores, gdu, slow_peers=True, dirgauge16=None):
    t = str(tree)
    commands = [
        Command("dirgauge", "dirgauge", [dirgauge, t]),
        # The DOS edition, on the one tree that fits its heap.
        *([Command("dirgauge16", "dirgauge16", [dirgauge16, t])] if dirgauge16 else []),
        # On one CPU dirgauge reads no directory ahead: the scan does it all.
        Command("dirgauge1", "dirgauge, 1 worker", ONE_CPU + [dirgauge, t]),
        Command("du", "du -b", ["du", "-b", t]),
        Command("gdu", "gdu " + " ".join(gdu), ["gdu", *gdu, t]),
        # -0: no progress display, the counterpart of gdu's -p.
        Command("ncdu", "ncdu -0 -o /dev/null", ["ncdu", "-0", "-o", "/dev/null", t]),
        Command("find", "find -printf '%s\\n'", ["find", t, "-printf", "%s\\n"]),
        Command("lw1", "limitwalk -j 1", [str(limitwalk), "-j", "1", t]),
        Command("lwN", f"limitwalk -j {cores}", [str(limitwalk), "-j", str(cores), t]),
    ]
    if not slow_peers:
        commands = [c for c in commands if c.key not in ("du", "ncdu", "find")]
    return commands


def cpu_steps(cores):
    return sorted({n for n in (1, 2, 4, 8, cores) if n <= cores})


def scaling_commands(dirgauge, limitwalk, tree, cores):
    """dirgauge and the floor pinned to 1, 2, 4, 8 and every CPU."""
    t = str(tree)
    commands = []
    for n in cpu_steps(cores):
        commands.append(Command(f"dg@{n}", f"dirgauge on {n} CPUs", pinned(n) + [dirgauge, t]))
        commands.append(Command(f"lw@{n}", f"limitwalk -j {n} on {n} CPUs",
                                pinned(n) + [str(limitwalk), "-j", str(n), t]))
    return commands


def clean_env(extra=None):
    env = dict(os.environ)
    env.update(extra or {})
    return env


def hyperfine(commands, json_out, runs, warmup, prepare=None):
    """Median, mean and spread per command key, from one side-by-side run."""
    argv = ["hyperfine", "--warmup", str(warmup), "--runs", str(runs),
            "--export-json", str(json_out)]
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


# A report line: size, two shares, then one blank and the indentation.
REPORT_LINE = re.compile(rb"^ *(-?\d+) +-?\d+\.\d\d% +-?\d+\.\d\d% ( +)\S")


def run_report(dirgauge, tree, prefix):
    """Run dirgauge once into a pipe and summarise what it printed."""
    digest = hashlib.sha256()
    size = lines = 0
    root_total = None
    proc = subprocess.Popen(prefix + [dirgauge, str(tree)], stdout=subprocess.PIPE, env=clean_env())
    for line in proc.stdout:
        digest.update(line)
        size += len(line)
        match = REPORT_LINE.match(line)
        if match:
            lines += 1
            if root_total is None and len(match.group(2)) == 2:
                root_total = int(match.group(1))
    status = proc.wait()
    return dict(status=status, bytes=size, lines=lines, root=root_total, sha=digest.hexdigest())


def check_dirgauge(dirgauge, tree, stamp):
    """Refuse to time a binary that fails; describe how far its report is right.

    Exit status and a non-empty report are required, so a broken build
    cannot post a fast result. The rest is reported, not enforced: the
    test suite owns correctness, the benchmark only flags what looks off.
    """
    default = run_report(dirgauge, tree, [])
    single = run_report(dirgauge, tree, ONE_CPU)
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
    return notes, warnings


def cold_cache_available():
    if os.geteuid() != 0:
        return "not running as root"
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    except OSError as e:
        return f"writing /proc/sys/vm/drop_caches failed: {e.strerror}"
    return None


# --------------------------------------------------------------------------
# Report


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "n/a"


def tree_section(name, result):
    manifest, stamp = result["manifest"], result["stamp"]
    timing, rss = result["timing"], result["rss"]
    files = manifest["regular_files"] + manifest["extra_hardlink_names"]
    out = [f"## {name}: {manifest['dirs_total_incl_root']:,} directories, {files:,} file names, "
           f"{manifest['symlinks']:,} symlinks", ""]
    if stamp.get("equal_work"):
        out.append("Dot-directories renamed: every tool walks every directory. ")
    else:
        out.append(f"dirgauge descends into {stamp['dirgauge_dirs']:,} of them (it skips "
                   f"directories whose names begin with a dot; the peers walk all).")
    out[-1] += f" Check of its output: {'; '.join(result['notes'])}."
    for w in result["warnings"]:
        out += ["", f"**Warning:** {w}."]
    out += ["", "| Command | Median (s) | Mean ± σ (s) | vs gdu | Peak RSS (MiB) |",
            "|---|--:|--:|--:|--:|"]
    gdu = timing["gdu"]["median"]
    for key, r in timing.items():
        out.append(f"| {r['command']} | {r['median']:.4f} | {r['mean']:.4f} ± {r['stddev'] or 0:.4f} "
                   f"| {ratio(r['median'], gdu)} | {rss.get(key, 0):.1f} |")
    if "cold" in result:
        out += ["", f"Cold page cache (`{DROP_CACHES}` before every run, no warm-up):", "",
                "| Command | Median (s) | Mean ± σ (s) | vs gdu |", "|---|--:|--:|--:|"]
        cold = result["cold"]
        for r in cold.values():
            out.append(f"| {r['command']} | {r['median']:.3f} | {r['mean']:.3f} ± {r['stddev'] or 0:.3f} "
                       f"| {ratio(r['median'], cold['gdu']['median'])} |")
    if "scaling" in result:
        sc = result["scaling"]
        steps = result["steps"]
        out += ["", "Pinned to the first N CPUs (`taskset`), limitwalk with as many threads:", "",
                "| CPUs | dirgauge (s) | limitwalk (s) | ÷ floor |", "|--:|--:|--:|--:|"]
        for n in steps:
            d, lw = sc[f"dg@{n}"]["median"], sc[f"lw@{n}"]["median"]
            out.append(f"| {n} | {d:.4f} | {lw:.4f} | {ratio(d, lw)} |")
    if "futex" in result:
        f = result["futex"]
        out += ["", f"System calls and switches, one run each: dirgauge {f['dirgauge']:,} futex calls "
                    f"({f['dirgauge'] / stamp['dirgauge_dirs']:.3f} per directory), limitwalk "
                    f"{f['lwN']:,}; context switches dirgauge {f['dg_switches']:,}, limitwalk "
                    f"{f['lw_switches']:,}."]
    return out + [""]


def monotonic(result):
    """True when dirgauge's time never grows with more CPUs (2 and up)."""
    times = [result["scaling"][f"dg@{n}"]["median"] for n in result["steps"] if n >= 2]
    return all(later <= earlier for earlier, later in zip(times, times[1:]))


def target_rows(results, cores):
    """The figures dirgauge is held to, one column per tree."""
    def med(tree, key, part="timing"):
        return results[tree][part][key]["median"]

    def scaled(n):
        return lambda t: ratio(med(t, f"dg@{n}", "scaling"), med(t, f"lw@{n}", "scaling")) \
            if "scaling" in results[t] else "n/a"

    figures = [
        ("dirgauge / gdu, warm (≤ 0.5)", lambda t: ratio(med(t, "dirgauge"), med(t, "gdu"))),
        ("dirgauge / gdu, cold (≤ 0.5)", lambda t: ratio(med(t, "dirgauge", "cold"), med(t, "gdu", "cold"))
         if "cold" in results[t] else "n/a"),
        (f"dirgauge / limitwalk -j {cores} (≤ 1.3)", lambda t: ratio(med(t, "dirgauge"), med(t, "lwN"))),
    ]
    figures += [(f"pinned to {n} CPUs: dirgauge / limitwalk -j {n} (≤ {'1.1' if n == 1 else '1.3'})",
                 scaled(n)) for n in cpu_steps(cores)]
    figures += [
        ("time never grows with more CPUs (2 and up)",
         lambda t: ("yes" if monotonic(results[t]) else "no") if "scaling" in results[t] else "n/a"),
        ("futex calls per directory (≤ 0.1)",
         lambda t: f"{results[t]['futex']['dirgauge'] / results[t]['stamp']['dirgauge_dirs']:.3f}"
         if "futex" in results[t] else "n/a"),
        ("context switches dirgauge / limitwalk (≤ 10)",
         lambda t: ratio(results[t]["futex"]["dg_switches"], results[t]["futex"]["lw_switches"])
         if "futex" in results[t] else "n/a"),
        ("dirgauge / du -b (time)", lambda t: ratio(med(t, "dirgauge"), med(t, "du"))
         if "du" in results[t]["timing"] else "n/a"),
        ("RSS dirgauge / RSS du -b",
         lambda t: ratio(results[t]["rss"]["dirgauge"], results[t]["rss"]["du"])
         if "du" in results[t]["rss"] else "n/a"),
        ("dirgauge16 / dirgauge (time, ≤ 1.2)", lambda t: ratio(med(t, "dirgauge16"), med(t, "dirgauge"))
         if "dirgauge16" in results[t]["timing"] else "n/a"),
        ("dirgauge16 / dirgauge (peak RSS, ≤ 1.2)",
         lambda t: ratio(results[t]["rss"]["dirgauge16"], results[t]["rss"]["dirgauge"])
         if "dirgauge16" in results[t]["rss"] else "n/a"),
        ("peak RSS per directory walked, bytes (≤ 120 at 1M)",
         lambda t: f"{results[t]['rss']['dirgauge'] * 2**20 / results[t]['stamp']['dirgauge_dirs']:,.0f}"),
    ]
    names = list(results)
    out = ["| Figure | " + " | ".join(names) + " |", "|---|" + "--:|" * len(names)]
    for label, fn in figures:
        out.append(f"| {label} | " + " | ".join(fn(t) for t in names) + " |")
    return out


def run_depth(dirgauge, cache):
    """The Markdown section of bench/depth.py: peak RSS on chains of 1,000,
    10,000 and 40,000 levels."""
    run = subprocess.run([sys.executable, str(BENCH_DIR / "depth.py"), dirgauge, str(cache)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        die(f"depth.py failed with status {run.returncode}: {run.stderr.strip()}")
    return run.stdout.strip().splitlines()


def write_report(ctx, results, memory, chains):
    cores = ctx["cores"]
    lines = [f"# dirgauge benchmark, {ctx['date']}, {cores} cores", ""]
    if ctx["changed"]:
        lines += [f"**{ctx['dirgauge']} was rebuilt during this run: the figures mix two builds.**", ""]
    elif not ctx["release"]:
        lines += [f"**Trial run with {ctx['dirgauge']}, not the release build.**", ""]
    lines += [
        f"- Machine: {cores} cores ({ctx['cpu']}), {ctx['mem_gib']:.1f} GiB RAM, "
        f"Linux {platform.release()}, trees on {ctx['fstype']} under {ctx['cache']}",
        # Other work on the machine slows the threaded tools most: say how much there was.
        "- Load average (1, 5, 15 minutes) at the start: " + ", ".join(f"{x:.1f}" for x in ctx["load"][0]) +
        "; at the end: " + ", ".join(f"{x:.1f}" for x in ctx["load"][1]),
        f"- dirgauge: {ctx['dirgauge']}, sha256 {ctx['binary_sha']} "
        f"(repository at {ctx['revision']})",
        "- Tools: " + "; ".join(ctx["versions"].values()),
        f"- Method: hyperfine, {WARMUP} warm-up and {ctx['runs']} measured runs per command "
        f"({ctx['million_runs']} on the million-directory tree), warm page cache, all commands of "
        "a table side by side in one hyperfine run, standard output to a file in tmpfs; peak "
        "RSS and context switches from one `/usr/bin/time -v` run each, futex calls from one "
        "`strace -f -c -e trace=futex` run each.",
        f"- Cold page cache: {ctx['cold']}.",
        "",
        "## Target figures",
        "",
        "Ratios of medians (time) or of peak RSS; below 1 means dirgauge is faster or smaller. "
        "Trees marked `-equal` and `dirs100k`, `million` have their dot-directories renamed, so "
        "that every tool walks the same directories; `small` and `large` are kept as they were "
        "for continuity.",
        "",
    ]
    lines += target_rows(results, cores)
    lines.append("")
    if memory:
        lines += ["## Memory", "", "| Tree | Command | Directories walked | Peak RSS (MiB) | Bytes per directory |",
                  "|---|---|--:|--:|--:|"]
        for tree, label, walked, mib in memory:
            lines.append(f"| {tree} | {label} | {walked:,} | {mib:.1f} | {mib * 2**20 / walked:,.0f} |")
        lines.append("")
    lines += chains + [""]
    for name, result in results.items():
        lines += tree_section(name, result)
    lines += ["## Exact commands", "", "TREE is the fixture tree's path; CPUS the first N allowed CPUs.", ""]
    for c in ctx["commands"]:
        lines.append(f"- {c.label}: `{c.shell}`")
    lines.append("")
    return "\n".join(lines)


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


def measure_tree(name, path, manifest, stamp, tools, run_dir, runs, cold, dirgauge16=None):
    dirgauge, limitwalk, cores, gdu = tools
    notes, warnings = check_dirgauge(dirgauge, path, stamp)
    big = manifest["dirs_total_incl_root"] > 200_000
    commands = peer_commands(dirgauge, limitwalk, path, cores, gdu, slow_peers=not big, dirgauge16=dirgauge16)
    log(f"timing on the {name} tree")
    timing = hyperfine(commands, run_dir / f"{name}.json", runs, 1 if big else WARMUP)
    rss = {c.key: peak_rss_mib(c) for c in commands}
    result = dict(manifest=manifest, stamp=stamp, timing=timing, rss=rss, notes=notes, warnings=warnings)
    if stamp.get("equal_work"):
        log(f"scaling on the {name} tree")
        result["steps"] = cpu_steps(cores)
        result["scaling"] = hyperfine(scaling_commands(dirgauge, limitwalk, path, cores),
                                      run_dir / f"{name}-scaling.json", runs, 1 if big else WARMUP)
        by_key = {c.key: c for c in commands}
        result["futex"] = dict(dirgauge=futex_calls(by_key["dirgauge"]), lwN=futex_calls(by_key["lwN"]),
                               dg_switches=time_v(by_key["dirgauge"])[1], lw_switches=time_v(by_key["lwN"])[1])
    if cold and not big:
        log(f"timing on the {name} tree with a cold page cache")
        fast = [c for c in commands if c.key in ("dirgauge", "gdu", "lwN")]
        result["cold"] = hyperfine(fast, run_dir / f"{name}-cold.json", env_int("COLD_RUNS", 3), 0,
                                   prepare=DROP_CACHES)
    return result


def main():
    runs = env_int("RUNS", 10)
    million_runs = env_int("MILLION_RUNS", 3)
    want_cold = os.environ.get("COLD") == "1"
    want_million = os.environ.get("MILLION") == "1"

    dirgauge = os.environ.get("DIRGAUGE") or str(RELEASE_BINARY)
    dirgauge = shutil.which(dirgauge) or dirgauge
    if not os.access(dirgauge, os.X_OK) or os.path.isdir(dirgauge):
        die(f"no dirgauge binary at {dirgauge}; build it with "
            "`cmake --preset release && cmake --build --preset release` or set DIRGAUGE")
    dirgauge = os.path.abspath(dirgauge)
    dirgauge16 = os.path.join(os.path.dirname(os.path.dirname(dirgauge)), "dirgauge16", "dirgauge16")
    release = RELEASE_BINARY.exists() and os.path.samefile(dirgauge, RELEASE_BINARY)
    binary_sha = sha256_of(dirgauge)
    if not release:
        log(f"{dirgauge} is not the release build at {RELEASE_BINARY}: "
            "a trial run, its report stays out of bench/results")
    for path in (MKTREE, LIMITWALK_SRC):
        if not path.exists():
            die(f"{path} is missing (the shared folder must sit beside the repository)")
    for tool in ("hyperfine", "du", "find", "gdu", "ncdu", "cc", "strace", "taskset", TIME):
        if not shutil.which(tool):
            die(f"{tool} is not installed; bench/run.sh installs it")

    cache = Path(os.environ.get("TMPDIR") or "/tmp") / "dirgauge-bench"
    cache.mkdir(parents=True, exist_ok=True)
    cores = core_count()
    limitwalk = build_limitwalk(cache)
    gdu = gdu_flags()
    presets = load_mktree_presets()
    stamp_now = datetime.datetime.now()
    # hyperfine's JSON is staged here and copied next to the report only once
    # the whole run has succeeded; a failed run's leftovers go at the next start.
    run_dir = cache / "json-staging"
    shutil.rmtree(run_dir, ignore_errors=True)
    run_dir.mkdir()

    load_at_start = os.getloadavg()
    cold_reason = cold_cache_available() if want_cold else "not asked for (COLD=1)"
    cold = want_cold and cold_reason is None
    if want_cold and not cold:
        log(f"cold-cache comparison skipped: {cold_reason}")

    def preset(name):
        d, f, k, s = presets[name]
        return dict(dirs=d, files=f, depth=k, seed=s)

    # name, mktree parameters, whether mktree's own preset names them, equal work
    trees = [("small", preset("small"), True, False),
             ("large", preset("large"), True, False),
             ("large-equal", preset("large"), False, True),
             ("dirs100k", DIRS100K_PARAMS, False, True)]
    if want_million:
        trees.append(("million", MILLION_PARAMS, False, True))
    tools = (dirgauge, limitwalk, cores, gdu)
    results = {}
    memory = []
    for name, params, by_preset, equal in trees:
        path, manifest, stamp = ensure_tree(cache, name, params, by_preset, limitwalk, equal)
        big = manifest["dirs_total_incl_root"] > 200_000
        # The DOS edition's heap holds about 2,200 directories: small is its largest tree.
        dg16 = dirgauge16 if name == "small" and os.access(dirgauge16, os.X_OK) else None
        results[name] = measure_tree(name, path, manifest, stamp, tools, run_dir,
                                     million_runs if big else runs, cold, dg16)
        walked = stamp["dirgauge_dirs"]
        if big:
            rss = results[name]["rss"]
            memory += [(name, "dirgauge", walked, rss["dirgauge"]),
                       (name, "dirgauge, 1 worker", walked, rss["dirgauge1"])]
        if dg16:
            memory += [(name, "dirgauge", walked, results[name]["rss"]["dirgauge"]),
                       (name, "dirgauge16", walked, results[name]["rss"]["dirgauge16"])]

    log("peak memory on deep chains")
    chains = run_depth(dirgauge, cache)

    # A rebuild in the middle of a run would mix two programs in one table.
    changed = sha256_of(dirgauge) != binary_sha
    if changed:
        log(f"{dirgauge} changed during the run: the figures mix two builds; "
            "the report is kept out of bench/results")
        release = False

    cpu, mem_gib, fstype = machine_facts(cache)
    # The command list is shown with placeholders, not one tree's paths.
    shown = peer_commands("dirgauge", "limitwalk", "TREE", cores, gdu, dirgauge16="dirgauge16") + \
        [c for c in scaling_commands("dirgauge", "limitwalk", "TREE", cores)]
    ctx = dict(date=stamp_now.date().isoformat(), cores=cores, cpu=cpu, mem_gib=mem_gib,
               fstype=fstype, cache=cache, dirgauge=dirgauge, release=release,
               binary_sha=binary_sha[:12], changed=changed,
               revision=repo_revision(), versions=tool_versions(limitwalk), runs=runs,
               million_runs=million_runs, commands=shown, load=(load_at_start, os.getloadavg()),
               cold="measured on small, large, large-equal and dirs100k" if cold else f"skipped, {cold_reason}")
    report = write_report(ctx, results, memory, chains)

    out_dir = BENCH_DIR / "results" if release else cache / "trial-results"
    # Old JSON goes first: a cold run's file must not outlive the run it came from.
    shutil.rmtree(out_dir / "json", ignore_errors=True)
    (out_dir / "json").mkdir(parents=True)
    (out_dir / "latest.md").write_text(report)
    (out_dir / f"{ctx['date']}-{cores}cores.md").write_text(report)
    for j in run_dir.glob("*.json"):
        shutil.copy(j, out_dir / "json" / j.name)
    print()
    print(report)
    log(f"report written to {out_dir / 'latest.md'} and {out_dir / (ctx['date'] + f'-{cores}cores.md')}")


if __name__ == "__main__":
    main()
