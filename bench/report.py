"""The bench's Markdown: the targets with met / not met, then a section per tree."""
import platform

from common import judged

DROP_CACHES = "sync; echo 3 > /proc/sys/vm/drop_caches"
# Fewer directories than this and the futex calls per directory are not judged.
FUTEX_MIN_DIRECTORIES = 1000
# The most dirgauge may take against floor + report, at 1, 8 and all CPUs;
# against gdu at 8 and all CPUs; the DOS edition against dirgauge.
FLOOR_LIMIT = 1.1
GDU_LIMIT = 0.35
DOS_LIMIT = 1.1


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "n/a"


def judged_ratio(a, b, limit):
    """a / b against the largest ratio allowed: '0.87 met' or '1.43 **not met**'."""
    if a is None or not b:
        return "n/a"
    return judged(a / b, limit)


def median(result, key, part="timing"):
    table = result.get(part) or {}
    return table[key]["median"] if key in table else None


def cpu_time(result, key, part="timing"):
    """Mean user + system CPU seconds: the floor spends almost all of its
    time in the kernel, so user time alone would make any ratio to it huge."""
    table = result.get(part) or {}
    if key not in table:
        return None
    return (table[key].get("user") or 0) + (table[key].get("system") or 0)


def growth(result):
    """None when dirgauge's time never grows with more CPUs, else the worst step."""
    steps = result["steps"]
    times = [median(result, f"dg@{n}", "scaling") for n in steps]
    worst = None
    for (n0, t0), (n1, t1) in zip(zip(steps, times), zip(steps[1:], times[1:])):
        if t1 > t0 and (worst is None or t1 / t0 > worst[2]):
            worst = (n0, n1, t1 / t0)
    return worst


def target_rows(results, cores):
    """The figures dirgauge is held to, one column per tree."""
    def at_eight(key_a, key_b, limit):
        return lambda r: judged_ratio(median(r, key_a, "scaling"), median(r, key_b, "scaling"), limit) \
            if 8 in r.get("steps", ()) else "n/a"

    def at_eight_cpu(r):
        if 8 not in r.get("steps", ()):
            return "n/a"
        return judged_ratio(cpu_time(r, "dg@8", "scaling"), cpu_time(r, "fr@8", "scaling"), 1.5)

    def one_cpu(r):
        # Both pinned where the tree was measured pinned; else dirgauge is
        # pinned and the single-threaded floor needs no pinning.
        if 1 in r.get("steps", ()):
            return judged_ratio(median(r, "dg@1", "scaling"), median(r, "fr@1", "scaling"), FLOOR_LIMIT)
        return judged_ratio(median(r, "dirgauge1"), median(r, "fr1"), FLOOR_LIMIT)

    def grows(r):
        if "scaling" not in r:
            return "n/a"
        worst = growth(r)
        return "never: met" if worst is None else \
            f"{worst[0]}→{worst[1]} CPUs: {worst[2]:.2f} × **not met**"

    def per_directory(r):
        if "dirgauge" not in r["rss"]:
            return "n/a"
        value = r["rss"]["dirgauge"] * 2**20 / r["stamp"]["dirgauge_dirs"]
        if r["shape"].name != "million":
            return f"{value:,.0f}"
        return f"{value:,.0f} " + ("met" if value <= 120 else "**not met**")

    def futex(r):
        if "futex" not in r:
            return "n/a"
        # A run's threads start and stop with a few calls each; on a tree
        # of a handful of directories that is all there is, and a figure per
        # directory would judge the start and not the waits.
        if r["stamp"]["dirgauge_dirs"] < FUTEX_MIN_DIRECTORIES:
            return f"n/a ({r['futex']['dirgauge']:,} in the run)"
        value = r["futex"]["dirgauge"] / r["stamp"]["dirgauge_dirs"]
        return f"{value:.3f} " + ("met" if value <= 0.1 else "**not met**")

    def only_chains(fn):
        return lambda r: fn(r) if r["shape"].chain else "n/a"

    figures = [
        (f"{cores} CPUs: dirgauge / floor + report -j {cores} (≤ {FLOOR_LIMIT})",
         lambda r: judged_ratio(median(r, "dirgauge"), median(r, "frN"), FLOOR_LIMIT)),
        (f"8 CPUs: dirgauge / floor + report -j 8 (≤ {FLOOR_LIMIT})", at_eight("dg@8", "fr@8", FLOOR_LIMIT)),
        (f"{cores} CPUs: dirgauge / gdu (≤ {GDU_LIMIT})",
         lambda r: judged_ratio(median(r, "dirgauge"), median(r, "gdu"), GDU_LIMIT)),
        (f"8 CPUs: dirgauge / gdu (≤ {GDU_LIMIT})", at_eight("dg@8", "gdu@8", GDU_LIMIT)),
        (f"1 CPU: dirgauge / floor + report -j 1 (≤ {FLOOR_LIMIT})", one_cpu),
        (f"{cores} CPUs: dirgauge / walk floor -j {cores} (no target)",
         lambda r: ratio(median(r, "dirgauge"), median(r, "fwN"))),
        ("1 CPU: dirgauge / walk floor -j 1 (no target)",
         lambda r: ratio(median(r, "dirgauge1"), median(r, "fw1"))),
        ("chains: dirgauge / du -b (≤ 1)",
         only_chains(lambda r: judged_ratio(median(r, "dirgauge"), median(r, "du"), 1.0))),
        ("chains, 8 CPUs: dirgauge / du -b (≤ 1)",
         only_chains(lambda r: judged_ratio(median(r, "dg@8", "scaling"), median(r, "du"), 1.0)
                     if 8 in r.get("steps", ()) else "n/a")),
        ("cold: dirgauge / floor + report, cold (≤ 1.15)",
         lambda r: judged_ratio(median(r, "dirgauge", "cold"), median(r, "frN", "cold"), 1.15)),
        ("cold: dirgauge / gdu, cold (< 1)",
         lambda r: judged_ratio(median(r, "dirgauge", "cold"), median(r, "gdu", "cold"), 0.999)),
        ("time never grows with more CPUs", grows),
        (f"{cores} CPUs: CPU time (user + system) dirgauge / floor + report (≤ 1.5)",
         lambda r: judged_ratio(cpu_time(r, "dirgauge"), cpu_time(r, "frN"), 1.5)),
        ("8 CPUs: CPU time (user + system) dirgauge / floor + report (≤ 1.5)",
         at_eight_cpu),
        ("futex calls per directory (≤ 0.1)", futex),
        ("context switches dirgauge / floor (≤ 10)",
         lambda r: judged_ratio(r["futex"]["dg_switches"], r["futex"]["fw_switches"], 10) if "futex" in r else "n/a"),
        ("dirgauge / du -b (time, no target)", lambda r: ratio(median(r, "dirgauge"), median(r, "du"))),
        ("RSS dirgauge / RSS du -b (no target)",
         lambda r: ratio(r["rss"].get("dirgauge"), r["rss"].get("du"))),
        (f"dirgauge16 / dirgauge (time, ≤ {DOS_LIMIT})",
         lambda r: judged_ratio(median(r, "dirgauge16"), median(r, "dirgauge"), DOS_LIMIT)),
        ("dirgauge16 / dirgauge (peak RSS, ≤ 1.2)",
         lambda r: judged_ratio(r["rss"].get("dirgauge16"), r["rss"].get("dirgauge"), 1.2)),
        ("peak RSS per directory walked, bytes (≤ 120 at 1M)", per_directory),
    ]
    names = list(results)
    out = ["| Figure | " + " | ".join(names) + " |", "|---|" + "--:|" * len(names)]
    for label, fn in figures:
        out.append(f"| {label} | " + " | ".join(fn(results[t]) for t in names) + " |")
    return out


def _heading(name, result):
    shape, manifest, stamp = result["shape"], result["manifest"], result["stamp"]
    size = f"report {result['report_bytes']:,} bytes"
    if shape.chain:
        return [f"## {name}: a chain of {shape.chain:,} levels ({stamp['dirgauge_dirs']:,} directories), {size}",
                "", "Standard output of every command goes into a pipe that hyperfine drains "
                "(the report is too large for tmpfs)."]
    files = manifest["regular_files"] + manifest["extra_hardlink_names"]
    dirs = manifest["dirs_total_incl_root"]
    out = [f"## {name}: {dirs:,} director{'y' if dirs == 1 else 'ies'}, {files:,} file names, "
           f"{manifest['symlinks']:,} symlinks, {size}", ""]
    if stamp.get("equal_work"):
        out.append("Dot-directories renamed: every tool walks every directory.")
    else:
        out.append(f"dirgauge descends into {stamp['dirgauge_dirs']:,} of them (it skips "
                   f"directories whose names begin with a dot; the peers walk all).")
    return out


def _peer_table(result):
    timing, rss = result["timing"], result["rss"]
    gdu, floor = median(result, "gdu"), median(result, "frN")
    out = ["", "| Command | Median (s) | Mean ± σ (s) | CPU (s) | vs gdu | vs floor + report | Peak RSS (MiB) |",
           "|---|--:|--:|--:|--:|--:|--:|"]
    for key, r in timing.items():
        memory = f"{rss[key]:.1f}" if key in rss else ""
        out.append(f"| {r['command']} | {r['median']:.4f} | {r['mean']:.4f} ± {r['stddev'] or 0:.4f} "
                   f"| {(r.get('user') or 0) + (r.get('system') or 0):.3f} | {ratio(r['median'], gdu)} | {ratio(r['median'], floor)} "
                   f"| {memory} |")
    return out


def _cold_table(result):
    cold = result["cold"]
    out = ["", f"Cold page cache (`{DROP_CACHES}` before every run, no warm-up):", "",
           "| Command | Median (s) | Mean ± σ (s) | vs gdu | vs floor + report |", "|---|--:|--:|--:|--:|"]
    for r in cold.values():
        out.append(f"| {r['command']} | {r['median']:.3f} | {r['mean']:.3f} ± {r['stddev'] or 0:.3f} "
                   f"| {ratio(r['median'], median(result, 'gdu', 'cold'))} "
                   f"| {ratio(r['median'], median(result, 'frN', 'cold'))} |")
    return out


def _scaling_table(result):
    has_gdu = any(k.startswith("gdu@") for k in result["scaling"])
    out = ["", "Pinned to the first N allowed CPUs (`taskset`), the floors with as many threads"
           + (", gdu with GOMAXPROCS=N" if has_gdu else "") + ":", "",
           "| CPUs | dirgauge (s) | walk floor (s) | floor + report (s) | gdu (s) | ÷ walk floor "
           "| ÷ floor + report | ÷ gdu | CPU time ÷ floor + report's |",
           "|--:|--:|--:|--:|--:|--:|--:|--:|--:|"]
    for n in result["steps"]:
        d, fw, fr, g = (median(result, f"{k}@{n}", "scaling") for k in ("dg", "fw", "fr", "gdu"))
        cpu = judged_ratio(cpu_time(result, f"dg@{n}", "scaling"), cpu_time(result, f"fr@{n}", "scaling"), 1.5)
        out.append(f"| {n} | {d:.4f} | {fw:.4f} | {fr:.4f} | {'' if g is None else f'{g:.4f}'} "
                   f"| {ratio(d, fw)} | {judged(d / fr, FLOOR_LIMIT)} "
                   f"| {judged(d / g, GDU_LIMIT) if g else 'n/a'} | {cpu} |")
    return out


def tree_section(name, result):
    out = _heading(name, result)
    out[-1] += f" Check of dirgauge's output: {'; '.join(result['notes'])}."
    for w in result["warnings"]:
        out += ["", f"**Warning:** {w}."]
    out += _peer_table(result)
    if "cold" in result:
        out += _cold_table(result)
    if "scaling" in result:
        out += _scaling_table(result)
    if "futex" in result:
        f = result["futex"]
        out += ["", f"System calls and switches, one run each: dirgauge {f['dirgauge']:,} futex calls "
                    f"({f['dirgauge'] / result['stamp']['dirgauge_dirs']:.3f} per directory), floor "
                    f"{f['fwN']:,}; context switches dirgauge {f['dg_switches']:,}, floor "
                    f"{f['fw_switches']:,}."]
    return out + [""]


def write_report(ctx, results, memory, chains, plots):
    cores = ctx["cores"]
    lines = [f"# dirgauge benchmark, {ctx['date']}, {cores} cores", ""]
    if ctx["changed"]:
        lines += [f"**{ctx['dirgauge']} was rebuilt during this run: the figures mix two builds.**", ""]
    elif ctx["quick"]:
        lines += ["**Quick run (QUICK=1): small trees, few runs; a check of the bench, not figures.**", ""]
    elif not ctx["release"]:
        lines += [f"**Trial run with {ctx['dirgauge']}, not the release build.**", ""]
    if ctx.get("note"):
        lines += [f"**Note:** {ctx['note']}", ""]
    lines += [
        f"- Machine: {cores} CPUs allowed ({ctx['cpu']}), {ctx['mem_gib']:.1f} GiB RAM, "
        f"Linux {platform.release()}, trees on {ctx['fstype']} under {ctx['cache']}",
        # Other work on the machine slows the threaded tools most: say how much there was.
        "- Load average (1, 5, 15 minutes) at the start: " + ", ".join(f"{x:.1f}" for x in ctx["load"][0]) +
        "; at the end: " + ", ".join(f"{x:.1f}" for x in ctx["load"][1]),
        f"- dirgauge: {ctx['dirgauge']}, sha256 {ctx['binary_sha']} (repository at {ctx['revision']})",
        "- Tools: " + "; ".join(ctx["versions"].values()),
        f"- Method: hyperfine, {ctx['warmup']} warm-up and {ctx['runs']} measured runs per command "
        f"({ctx['heavy_runs']} after 1 warm-up on the heavy trees), warm page cache, all commands of "
        "a table side by side in one hyperfine run, standard output to a file in tmpfs (to a "
        "pipe on the chains); peak RSS and context switches from one `/usr/bin/time -v` run "
        "each, futex calls from one `strace -f -c -e trace=futex` run each.",
        "- Floors: the walk floor (`floorwalk -j N TREE`: open, read and stat every entry, "
        "print one line) and the floor with the report (`floorwalk -j N -r REPORT TREE`: the "
        "same walk, then this run's own report of dirgauge copied to the same output in "
        "64 KiB writes, a pipe of the usual 64 KiB given 256 KiB of room first, as dirgauge gives it).",
        f"- Cold page cache: {ctx['cold']}.",
        "- What the run announced before it started: " + "; ".join(ctx["needs"]) + ".",
        "",
        "## Target figures",
        "",
        "Ratios of medians (time), of mean CPU time (user + system) or of peak RSS; below 1 means dirgauge is faster or "
        "smaller; each target in parentheses is marked met or **not met**. Trees marked `-equal` "
        "and all but `small` and `large` have their dot-directories renamed, so that every tool "
        "walks the same directories.",
        "",
    ]
    lines += target_rows(results, cores)
    lines += ["", "## Plots", ""] + [f"![{title}]({name})" for title, name in plots] + [""]
    if memory:
        lines += ["## Memory", "", "| Tree | Command | Directories walked | Peak RSS (MiB) | Bytes per directory |",
                  "|---|---|--:|--:|--:|"]
        for tree, label, walked, mib in memory:
            lines.append(f"| {tree} | {label} | {walked:,} | {mib:.1f} | {mib * 2**20 / walked:,.0f} |")
        lines.append("")
    lines += chains + [""]
    for name, result in results.items():
        lines += tree_section(name, result)
    lines += ["## Exact commands", "", "TREE is the fixture tree's path, REPORT dirgauge's saved "
              "report of it; CPUS the first N allowed CPUs.", ""]
    for c in ctx["commands"]:
        lines.append(f"- {c.label}: `{c.shell}`")
    lines.append("")
    return "\n".join(lines)
