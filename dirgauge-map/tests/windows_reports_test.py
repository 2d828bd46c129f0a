#!/usr/bin/env python3
"""dirgauge-map on the reports of the Windows programs, run under Wine on a
fixture tree made here: drive letters, backslashes all through, UTF-8 names
and Wine's 8.3 names. Skipped (77) with the reason where the Windows build
or Wine is missing.

    windows_reports_test.py MAP DIRGAUGE_EXE DIRGAUGE16_EXE WINE WINESERVER PREFIX
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIPPED)


def main():
    map_program, exe32, exe16, wine, wineserver, prefix = sys.argv[1:7]
    for path, what in ((exe32, "the Windows dirgauge.exe"), (exe16, "the Windows dirgauge16.exe"), (wine, "wine64")):
        if not os.path.exists(path):
            skip("%s is not there (%s); the MinGW-w64 build and Wine are needed" % (what, path))
    # Wine keeps its server's socket in a folder of TMPDIR: the prefix's own,
    # so that nothing of Wine's is left in the suite's.
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               TMPDIR=prefix + ".tmp")
    os.makedirs(env["TMPDIR"], exist_ok=True)
    work = tempfile.mkdtemp(prefix="dgmap-wine-")
    failures = []
    try:
        if not os.path.exists(os.path.join(prefix, "system.reg")):
            os.makedirs(prefix, exist_ok=True)
            subprocess.run([wine, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=600)
        base = os.path.join(work, "base")
        sizes = {"sub": 300, "sub/deeper": 700, " lead": 10, "\u00e9t\u00e9 \u65e5\u672c": 5, "trail ": 20}
        for folder, size in sizes.items():
            os.makedirs(os.path.join(base, folder), exist_ok=True)
            with open(os.path.join(base, folder, "f"), "wb") as out:
                out.write(b"x" * size)
        on_z = "Z:" + base.replace("/", "\\")
        for exe in (exe32, exe16):
            result = subprocess.run([wine, exe, on_z], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=600)
            name = os.path.basename(exe)
            if result.returncode != 0:
                failures.append("%s ended with %d" % (name, result.returncode))
                continue
            records = subprocess.run([map_program, "-", "--json"], input=result.stdout, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            if records.returncode != 0:
                failures.append("%s's report: %s" % (name, records.stderr.decode()))
                continue
            found = [json.loads(line) for line in records.stdout.decode().splitlines()]
            if exe == exe32:
                # Long names, as Windows has them, below the base as typed.
                want = {on_z: 1035}
                want.update({on_z + "\\" + folder.replace("/", "\\"): size for folder, size in sizes.items()})
                want[on_z + "\\sub"] = 1000
                got = {r["path"]: r["total"] for r in found}
            else:
                # 8.3 names are Wine's own: compare the shape and the bytes.
                want = sorted([(0, 1035), (1, 1000), (2, 700), (1, 10), (1, 5), (1, 20)])
                got = sorted((r["depth"], r["total"]) for r in found)
                if not all(r["path"].startswith(on_z) for r in found):
                    failures.append("%s: paths %s" % (name, [r["path"] for r in found]))
            if got != want:
                failures.append("%s: read %s, want %s" % (name, got, want))
    finally:
        if os.path.isdir(prefix) and os.path.exists(wineserver):
            subprocess.run([wineserver, "-k"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        return 1
    print("passed: both Windows programs' reports read back")
    return 0


if __name__ == "__main__":
    sys.exit(main())
