"""The bench's fixture trees: which ones a run uses, what they cost, making them.

Trees are kept in CACHE/trees (chains in CACHE/chains) between runs and made
again only when missing, made by another version of mktree.py or with other
parameters, or when a full walk no longer agrees with their manifest.
"""
import json
import os
import subprocess
import sys
from pathlib import Path

import depth
from common import MKTREE, die, log, sha256_of

DIRS100K = dict(dirs=100_000, files=10_000, depth=12, seed=2)
MILLION = dict(dirs=1_000_000, files=100_000, depth=12, seed=3)


class TreeSpec:
    """One tree of a run.

    `params` are mktree.py's arguments (None for a chain); `preset` says
    mktree's preset of that name makes it; `equal` renames its
    dot-directories so that every tool walks the same directories;
    `chain` is the depth of a chain of one directory in the next. `minutes`
    is (making it, measuring it), the estimate the run announces.
    """

    def __init__(self, name, params=None, preset=False, equal=False, chain=None, minutes=(1, 1),
                 heavy=False):
        self.name, self.params, self.preset, self.equal = name, params, preset, equal
        self.chain, self.minutes, self._heavy = chain, minutes, heavy

    @property
    def dirs(self):
        return self.chain + 1 if self.chain else self.params["dirs"]

    @property
    def files(self):
        return 0 if self.chain else self.params["files"]

    @property
    def heavy(self):
        """Few runs and no slow peers: each run takes seconds."""
        return self._heavy or self.dirs > 200_000 or self.files > 1_000_000 or (self.chain or 0) >= 40_000

    def report_bytes(self):
        """About how long dirgauge's report is: a line per directory, and on a
        chain each line holds the whole path and an indentation as deep."""
        if self.chain:
            return 2 * self.chain * self.chain
        return self.dirs * 120

    def disk_bytes(self):
        """A generous bound of the tree on disk: a block per directory, a
        block per small file with data, an inode's share for a sparse one."""
        if self.chain:
            return self.dirs * 4096
        per_file = 512 if self.params.get("sparse") else 8192
        return self.dirs * 4096 + self.files * per_file + (64 << 20)

    def inodes(self):
        return int((self.dirs + self.files) * 1.01) + 1000


def presets():
    import runpy
    # Read from mktree.py itself so that the two never disagree on a preset.
    return {name: dict(dirs=d, files=f, depth=k, seed=s)
            for name, (d, f, k, s) in runpy.run_path(str(MKTREE))["PRESETS"].items()}


def full_trees(with_million):
    p = presets()
    trees = [
        TreeSpec("small", p["small"], preset=True, minutes=(0.1, 1)),
        TreeSpec("large", p["large"], preset=True, minutes=(2, 3)),
        TreeSpec("large-equal", p["large"], equal=True, minutes=(2, 4)),
        TreeSpec("dirs100k", DIRS100K, equal=True, minutes=(0.5, 4)),
        # 2M files in 20k directories: what costs per file.
        TreeSpec("files2m", dict(dirs=20_000, files=2_000_000, depth=8, seed=4, sparse=True),
                 equal=True, minutes=(3, 10)),
        # One directory of 500k entries: a single read that no worker can split.
        TreeSpec("dir500k", dict(dirs=1, files=500_000, depth=1, seed=5, sparse=True),
                 equal=True, minutes=(0.5, 4), heavy=True),
        TreeSpec("chain10k", chain=10_000, minutes=(0.1, 3)),
        TreeSpec("chain40k", chain=40_000, minutes=(0.3, 12)),
    ]
    if with_million:
        trees.append(TreeSpec("million", MILLION, equal=True, minutes=(4, 30)))
    return trees


def quick_trees():
    """Small stand-ins for every shape: a check of the bench itself."""
    p = presets()
    return [
        TreeSpec("small", p["small"], preset=True, minutes=(0.2, 0.5)),
        TreeSpec("dirs5k", dict(dirs=5_000, files=500, depth=12, seed=2), equal=True, minutes=(0.1, 0.5)),
        TreeSpec("files50k", dict(dirs=500, files=50_000, depth=8, seed=4, sparse=True),
                 equal=True, minutes=(0.2, 0.5)),
        TreeSpec("dir20k", dict(dirs=1, files=20_000, depth=1, seed=5, sparse=True),
                 equal=True, minutes=(0.1, 0.5)),
        TreeSpec("chain1k", chain=1_000, minutes=(0.1, 0.3)),
        TreeSpec("chain4k", chain=4_000, minutes=(0.1, 0.5)),
    ]


# --------------------------------------------------------------------------
# What a run needs


def _free(where):
    st = os.statvfs(where)
    # Some file systems (btrfs) allocate inodes on demand and report 0.
    return st.f_bavail * st.f_frsize, (st.f_favail if st.f_files else None)


def _made(cache, shape):
    if shape.chain:
        return os.path.exists(chain_path(cache, shape) + ".complete")
    return (cache / "trees" / f"{shape.name}.bench.json").exists()


def announce_needs(shapes, cache, sink_dir, cold, runs_note, quick):
    """Says what the run needs before it starts; refuses when the disk lacks it.

    What is already made counts as present (a stale tree is made again, so
    the bound is then short by that tree; check_space catches that case).
    """
    missing = [s for s in shapes if not _made(cache, s)]
    tree_bytes = sum(s.disk_bytes() for s in missing)
    inodes = sum(s.inodes() for s in missing)
    reports = sum(s.report_bytes() for s in shapes)  # saved beside the trees
    sink = max(s.report_bytes() for s in shapes if not s.chain)
    minutes = sum(s.minutes[1] for s in shapes) + sum(s.minutes[0] for s in missing)
    if cold:
        minutes += sum(1 for s in shapes if not s.heavy and not s.chain)
    have_bytes, have_inodes = _free(cache)
    gib = 2 ** 30
    lines = [
        f"trees: {', '.join(s.name for s in shapes)} ({len(missing)} to make, "
        f"{len(shapes) - len(missing)} kept from earlier runs) under {cache}",
        f"disk: about {(tree_bytes + reports) / gib:,.1f} GiB and {inodes:,} inodes "
        f"({tree_bytes / gib:,.1f} GiB of trees to make, {reports / gib:,.1f} GiB of saved reports); "
        f"free: {have_bytes / gib:,.1f} GiB and "
        + ("unlimited" if have_inodes is None else f"{have_inodes:,}") + " inodes",
        f"memory: up to {sink / 2**20:,.0f} MiB in {sink_dir} for the measured output",
        f"time: about {minutes:,.0f} minutes ({runs_note})",
        "cold runs: " + ("asked for; they need root to drop the page cache"
                         + ("" if os.geteuid() == 0 else ", which this run lacks: skipped")
                         if cold else "not asked for (COLD=1, needs root)"),
    ]
    for line in lines:
        log(line)
    short = have_bytes < tree_bytes + reports or (have_inodes is not None and have_inodes < inodes)
    if short:
        die("not enough free space for this run (see above). Free some space or point TMPDIR at a "
            "larger file system" + ("." if quick else ", or try `make bench QUICK=1`."))
    return lines


# --------------------------------------------------------------------------
# Making and checking trees


def check_space(where, shape):
    """Refuse to start a tree that cannot fit, instead of failing half way."""
    have_bytes, have_inodes = _free(where)
    need_bytes, need_inodes = shape.disk_bytes(), shape.inodes()
    if have_bytes < need_bytes or (have_inodes is not None and have_inodes < need_inodes):
        have_i = "unlimited" if have_inodes is None else f"{have_inodes:,}"
        die(f"not enough free space in {where} for the {shape.name} tree: it needs about "
            f"{need_bytes / 2**20:,.0f} MiB and {need_inodes:,} inodes, there are "
            f"{have_bytes / 2**20:,.0f} MiB and {have_i} inodes free. "
            f"Free some space or point TMPDIR at a larger file system.")


def walk_matches(floorwalk, tree, manifest, threads):
    """A full walk agrees with the manifest: the tree is complete and unchanged."""
    run = subprocess.run([str(floorwalk), "-j", str(threads), str(tree)],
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


def chain_path(cache, shape):
    return os.path.join(cache, "chains", f"chain-{shape.chain}")


def ensure_chain(cache, shape):
    """A chain has no manifest: levels + 1 directories, no bytes."""
    root = chain_path(cache, shape)
    if not os.path.exists(root + ".complete"):
        check_space(cache, shape)
        log(f"making the {shape.chain:,}-level chain in {root}")
    depth.make_chain(root, shape.chain)
    manifest = dict(dirs_total_incl_root=shape.dirs, regular_files=0, extra_hardlink_names=0,
                    symlinks=0)
    stamp = dict(dirgauge_dirs=shape.dirs, dirgauge_bytes=0, equal_work=True, chain=shape.chain)
    return Path(root), manifest, stamp


def _mktree_args(shape):
    if shape.preset:
        return ["--preset", shape.name]
    return [f"--{k}" if v is True else f"--{k}={v}" for k, v in shape.params.items()]


def ensure_tree(cache, shape, floorwalk, threads):
    """Return (path, manifest, stamp) of a complete fixture tree."""
    if shape.chain:
        return ensure_chain(cache, shape)
    trees = cache / "trees"
    trees.mkdir(parents=True, exist_ok=True)
    out = trees / shape.name
    manifest_path = trees / f"{shape.name}.manifest.json"
    stamp_path = trees / f"{shape.name}.bench.json"
    mktree_sha = sha256_of(MKTREE)

    def current():
        try:
            manifest = json.loads(manifest_path.read_text())
            stamp = json.loads(stamp_path.read_text())
        except (OSError, ValueError):
            return None
        args = manifest.get("args", {})
        if (stamp.get("mktree_sha256") != mktree_sha
                or stamp.get("equal_work", False) != shape.equal
                or any(args.get(k) != v for k, v in shape.params.items())
                or not out.is_dir()
                or not walk_matches(floorwalk, out, manifest, threads)):
            return None
        return manifest, stamp

    found = current()
    if found:
        return out, found[0], found[1]

    check_space(trees, shape)
    stamp_path.unlink(missing_ok=True)
    manifest_path.unlink(missing_ok=True)
    log(f"making the {shape.name} tree ({shape.dirs:,} dirs, {shape.files:,} files) "
        f"in {out}; this is done once and cached")
    subprocess.run([sys.executable, str(MKTREE), *_mktree_args(shape), "--force", str(out)],
                   check=True, stdout=subprocess.DEVNULL)
    manifest = json.loads(manifest_path.read_text())
    if not walk_matches(floorwalk, out, manifest, threads):
        die(f"the new {shape.name} tree in {out} does not match its manifest")
    if shape.equal:
        rename_dot_directories(out)
    dirs, total = dirgauge_view(out)
    stamp = {"mktree_sha256": mktree_sha, "dirgauge_dirs": dirs, "dirgauge_bytes": total,
             "equal_work": shape.equal}
    stamp_path.write_text(json.dumps(stamp, indent=1))
    return out, manifest, stamp
