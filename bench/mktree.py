#!/usr/bin/env python3
"""Makes the bench's synthetic directory trees, the same for the same seed.

    mktree.py --preset small OUT
    mktree.py --dirs D --files F --depth K --seed S [--sparse] OUT

The same arguments give the same names, sizes and links (inode numbers and
times differ). The shape:

  * D directories, the root included, at most K levels below it. A new
    directory's parent is mostly drawn in proportion to how many children a
    directory already has, otherwise uniformly: a few huge directories and
    many with none to three subdirectories. With D = 1 every entry lands in
    the root: one wide directory.
  * F regular files spread over the directories by Pareto weights (a fifth
    of the directories get almost none, a few get thousands).
  * Sizes: 6 % empty, most small (log-normal, median 1.5 KiB, at most
    16 KiB, written with real bytes), 5 % medium (16 KiB to 64 MiB) and
    0.3 % big (32 MiB to 8 GiB), made by ftruncate alone (no data blocks).
    With --sparse every file is made by ftruncate: the same sizes, the same
    walk, no data written.
  * 3 % dot-directories, 3 % dot-files, 1 % names with spaces, 1 % names in
    UTF-8 beyond ASCII, a few names of some 200 bytes.
  * Symbolic links (to a file, to a directory, to '..', dangling, absolute,
    to itself) and extra hard links (one file with five more names).

Beside OUT (not inside it) goes OUT.manifest.json with the counts and byte
totals a walk must find.
"""
import argparse
import json
import math
import os
import random
import shutil
import sys
import time

PRESETS = {
    # name: (dirs, files, depth, seed)
    "small": (2000, 20000, 8, 1),
    "large": (50000, 500000, 12, 2),
}

DIR_WORDS = ["src", "lib", "docs", "build", "cache", "assets", "data", "img",
             "test", "include", "bin", "share", "man", "pkg", "vendor", "util",
             "config", "res", "out", "tmp", "logs", "backup", "photos", "music"]
FILE_WORDS = ["main", "index", "readme", "util", "data", "image", "report",
              "notes", "config", "module", "core", "test", "log", "part"]
EXTENSIONS = ["c", "h", "cpp", "txt", "md", "json", "png", "jpg", "o", "py", "dat",
              "log", "html", "css", "js", "bin", "gz", ""]
UTF8_STEMS = ["café", "naïve résumé", "日本語", "Ünïcödé", "Ελληνικά",
              "кириллица", "emoji_🎉", "中文 目录", "ñandú", "Zürich"]
SPACE_STEMS = ["My Documents", "New Folder", "a b c", "two  spaces",
               "trailing space ", " leading space"]
SYMLINK_KINDS = ["file", "dir", "parent", "dangling", "absolute", "self"]

WRITTEN_MAX = 16 * 1024  # files up to this size get real bytes


def entry_name(rng, index, words, is_file):
    """A name made unique by `index`; (name, whether it begins with a dot)."""
    draw = rng.random()
    if draw < 0.01:
        stem = rng.choice(UTF8_STEMS)
    elif draw < 0.02:
        stem = rng.choice(SPACE_STEMS)
    elif draw < 0.0204:
        stem = "long_" + "x" * 190
    else:
        stem = rng.choice(words)
    hidden = rng.random() < 0.03
    name = f"{stem}_{index}"
    if is_file:
        extension = rng.choice(EXTENSIONS)
        if extension:
            name += "." + extension
    if hidden:
        name = "." + name
    assert len(name.encode()) <= 255
    return name, hidden


def file_size(rng):
    draw = rng.random()
    if draw < 0.06:
        return 0
    if draw < 0.06 + 0.003:
        return int(math.exp(rng.uniform(math.log(32 << 20), math.log(8 << 30))))
    if draw < 0.06 + 0.003 + 0.05:
        return int(math.exp(rng.uniform(math.log(WRITTEN_MAX + 1), math.log(64 << 20))))
    return max(1, min(int(rng.lognormvariate(math.log(1536), 1.3)), WRITTEN_MAX))


class Plan:
    """Every directory, file and link of a tree, drawn before anything is made."""

    def __init__(self, dirs, files, depth, seed):
        rng = random.Random(seed)
        self.parent, self.depth, self.names = [-1], [0], [""]
        self.hidden_dirs = self.hidden_files = 0
        self._draw_directories(rng, dirs, depth)
        weights = self._draw_weights(rng, dirs)
        self._draw_files(rng, files, weights)
        self._draw_hard_links(rng, files, weights)
        self._draw_symlinks(rng, files, weights)
        self.block = rng.randbytes(WRITTEN_MAX)

    def _draw_directories(self, rng, dirs, depth):
        # A directory sits in `pool` once, plus once per child: drawing from it
        # favours directories that already have many children.
        pool = [0]
        for i in range(1, dirs):
            while True:
                parent = rng.choice(pool) if rng.random() < 0.7 else rng.randrange(i)
                if self.depth[parent] < depth:
                    break
            name, hidden = entry_name(rng, i, DIR_WORDS, False)
            self.hidden_dirs += hidden
            self.parent.append(parent)
            self.depth.append(self.depth[parent] + 1)
            self.names.append(name)
            pool.append(parent)
            if self.depth[i] < depth:
                pool.append(i)

    def _draw_weights(self, rng, dirs):
        cumulative, total = [], 0.0
        for _ in range(dirs):
            total += 0.02 if rng.random() < 0.2 else rng.paretovariate(1.1)
            cumulative.append(total)
        self.dir_count = dirs
        return cumulative

    def _some_directory(self, rng, weights):
        return rng.choices(range(self.dir_count), cum_weights=weights)[0]

    def _draw_files(self, rng, files, weights):
        homes = rng.choices(range(self.dir_count), cum_weights=weights, k=files)
        self.files = []  # (directory, name, size)
        for j in range(files):
            name, hidden = entry_name(rng, j, FILE_WORDS, True)
            self.hidden_files += hidden
            self.files.append((homes[j], name, file_size(rng)))

    def _draw_hard_links(self, rng, files, weights):
        self.hard_links = []  # (file index, directory, name)
        shared = rng.randrange(files)
        for k in range(5):
            self.hard_links.append((shared, self._some_directory(rng, weights), f"hardlink_multi_{k}"))
        for k in range(max(5, files // 2000)):
            self.hard_links.append((rng.randrange(files), self._some_directory(rng, weights),
                                    f"hardlink_{k}.lnk"))

    def _draw_symlinks(self, rng, files, weights):
        self.symlinks = []  # (directory, name, target)
        for k in range(max(6, files // 2000)):
            kind = SYMLINK_KINDS[k % len(SYMLINK_KINDS)]
            home = self._some_directory(rng, weights)
            name = f"symlink_{k}_{kind}"
            if kind == "file":
                f = rng.randrange(files)
                target = os.path.relpath(os.path.join(self.path(self.files[f][0]), self.files[f][1]),
                                         self.path(home) or ".")
            elif kind == "dir":
                target = os.path.relpath(self.path(rng.randrange(self.dir_count)) or ".",
                                         self.path(home) or ".")
            elif kind == "parent":
                target = ".."  # a loop for a walker that follows links
            elif kind == "dangling":
                target = f"does_not_exist_{k}"
            elif kind == "absolute":
                target = "/nonexistent/absolute/target"
            else:
                target = name  # itself: ELOOP
            self.symlinks.append((home, name, target))

    def path(self, i):
        """The directory's path relative to the root ("" for the root)."""
        parts = []
        while i > 0:
            parts.append(self.names[i])
            i = self.parent[i]
        return "/".join(reversed(parts))


def build(plan, out, sparse):
    dir_paths = [out]
    for i in range(1, len(plan.parent)):
        dir_paths.append(os.path.join(dir_paths[plan.parent[i]], plan.names[i]))
        os.mkdir(dir_paths[i])
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    for home, name, size in plan.files:
        fd = os.open(os.path.join(dir_paths[home], name), flags, 0o644)
        try:
            if 0 < size <= WRITTEN_MAX and not sparse:
                os.write(fd, plan.block[:size])
            elif size > 0:
                os.ftruncate(fd, size)
        finally:
            os.close(fd)
    for f, home, name in plan.hard_links:
        source = os.path.join(dir_paths[plan.files[f][0]], plan.files[f][1])
        os.link(source, os.path.join(dir_paths[home], name))
    for home, name, target in plan.symlinks:
        os.symlink(target, os.path.join(dir_paths[home], name))


def manifest(plan, args, seconds):
    sizes = [size for _, _, size in plan.files]
    subdirs = [0] * len(plan.parent)
    for p in plan.parent[1:]:
        subdirs[p] += 1
    files_in = [0] * len(plan.parent)
    for home, _, _ in plan.files:
        files_in[home] += 1
    written = 0 if args.sparse else sum(s for s in sizes if s <= WRITTEN_MAX)
    return {
        "args": vars(args),
        "dirs_total_incl_root": len(plan.parent),
        "max_depth": max(plan.depth),
        "regular_files": len(sizes),
        "extra_hardlink_names": len(plan.hard_links),
        "symlinks": len(plan.symlinks),
        "hidden_dirs": plan.hidden_dirs,
        "hidden_files": plan.hidden_files,
        "bytes_regular_unique_inodes": sum(sizes),
        "bytes_regular_all_names": sum(sizes) + sum(sizes[f] for f, _, _ in plan.hard_links),
        "bytes_symlinks": sum(len(t.encode()) for _, _, t in plan.symlinks),
        "bytes_written_data": written,
        "sparse_files": sum(1 for s in sizes if s > WRITTEN_MAX or (args.sparse and s > 0)),
        "empty_files": sizes.count(0),
        "max_file_size": max(sizes),
        "max_subdirs_in_one_dir": max(subdirs),
        "max_files_in_one_dir": max(files_in),
        "dirs_without_files": files_in.count(0),
        "generation_seconds": round(seconds, 2),
        "note": "st_size of directories is not included in any byte total",
    }


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--preset", choices=sorted(PRESETS))
    parser.add_argument("--dirs", type=int)
    parser.add_argument("--files", type=int)
    parser.add_argument("--depth", type=int)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--sparse", action="store_true", help="make every file by ftruncate alone")
    parser.add_argument("--force", action="store_true", help="remove OUT first if it exists")
    parser.add_argument("out", metavar="OUT")
    args = parser.parse_args()
    defaults = PRESETS.get(args.preset, (None, None, None, None))
    for key, default in zip(("dirs", "files", "depth", "seed"), defaults):
        if getattr(args, key) is None:
            setattr(args, key, default)
    if None in (args.dirs, args.files, args.depth, args.seed):
        parser.error("give --preset or all of --dirs --files --depth --seed")
    if args.dirs < 1 or args.files < 1 or args.depth < 1:
        parser.error("--dirs, --files and --depth must be at least 1")
    return args


def main():
    args = parse_args()
    out = os.path.abspath(args.out).rstrip("/")
    if os.path.lexists(out):
        if not args.force:
            sys.exit(f"{out} exists (use --force to replace it)")
        shutil.rmtree(out)
    started = time.monotonic()
    plan = Plan(args.dirs, args.files, args.depth, args.seed)
    os.makedirs(out)
    build(plan, out, args.sparse)
    os.sync()
    facts = manifest(plan, args, time.monotonic() - started)
    with open(out + ".manifest.json", "w") as f:
        json.dump(facts, f, indent=1)
    print(json.dumps(facts, indent=1))


if __name__ == "__main__":
    main()
