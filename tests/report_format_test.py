#!/usr/bin/env python3
"""tools/report_format.py, the Python side's form of a report, against
report/report_format.h (as a program built from it prints it) and against
the reports both programs write: the constants agree, and every report
reads back and is written again byte for byte.

    report_format_test.py --dump DUMP --dirgauge PROGRAM --dirgauge16 PROGRAM [--emulator COMMAND]
"""

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import report_format as rf  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, flush=True)


def run(emulator, argv, cwd=None):
    return subprocess.run(shlex.split(emulator) + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd,
                          check=False)


def check_constants(header):
    for key, value in header.items():
        if key in ("DIRGAUGE", "DIRGAUGE16"):
            edition = getattr(rf, key)
            for field, wanted in value.items():
                check(getattr(edition, field) == wanted, "%s.%s: the module has %r, the header %r"
                      % (key, field, getattr(edition, field), wanted))
            check(set(value) - {"rule"} == set(edition._fields), "%s: the fields differ" % key)
        else:
            got = getattr(rf, key, None)
            got = list(got) if isinstance(got, tuple) else got
            check(got == value, "%s: the module has %r, the header %r" % (key, got, value))
    check([e.name for e in rf.EDITIONS] == [header["DIRGAUGE"]["name"], header["DIRGAUGE16"]["name"]],
          "the editions and their order")


def make_tree(top):
    """A small tree whose report has a size and a share wider than their
    columns (a sparse file of 1 TiB; a child holding all of its parent) and
    an empty directory; returns {(depth, path below the base): total}."""
    files = {"f": 5, "alpha/a": 100, "alpha/beta/huge": 1 << 40}
    for name in ("alpha/beta", "gamma"):
        os.makedirs(os.path.join(top, name))
    for name, size in files.items():
        with open(os.path.join(top, name), "wb") as out:
            out.truncate(size)
    return {(0, ""): 5 + 100 + (1 << 40), (1, "alpha"): 100 + (1 << 40), (2, "alpha\\beta"): 1 << 40,
            (1, "gamma"): 0}


def check_report(program, edition, top, expected, emulator):
    result = run(emulator, [program, top])
    check(result.returncode == 0, "%s %s ended with %d: %r" % (edition.name, top, result.returncode, result.stderr))
    text = result.stdout
    lines = text.split(b"\r\n")
    check(lines[-1] == b"", "%s: the report ends in a line end" % edition.name)
    lines = lines[:-1]
    want_header = rf.header(edition, top).encode()
    check(text.startswith(want_header), "%s: the header is %r, the module writes %r"
          % (edition.name, text[:len(want_header)], want_header))
    check(lines[-1] + b"\r\n" == rf.closing_rule(edition).encode(), "%s: the closing rule %r" % (edition.name, lines[-1]))

    reader = rf.Reader()
    found = {}
    body = lines[rf.HEADER_LINES:-1]
    for number, line in enumerate(lines, 1):
        directory = reader.feed(line + b"\r\n")
        if rf.HEADER_LINES < number < len(lines):
            check(directory is not None, "%s: line %d is not read as a directory: %r" % (edition.name, number, line))
        else:
            check(directory is None, "%s: line %d read as a directory: %r" % (edition.name, number, line))
        if directory is None:
            continue
        below = directory.path[len(top.encode()) + 1:].decode()
        found[(directory.depth, below)] = directory.total
        again = rf.directory_line(edition, directory.total, directory.rel.decode(), directory.abs.decode(),
                                  directory.depth, directory.path.decode())
        check(again.encode() == line + b"\r\n", "%s: line %d written again is %r, not %r"
              % (edition.name, number, again, line))
    check(reader.edition == edition, "%s: the reader takes it for %s" % (edition.name, reader.edition))
    check(reader.closed, "%s: the reader never saw the closing rule" % edition.name)
    check(reader.directories == len(body), "%s: %d directories read of %d lines" % (edition.name, reader.directories,
                                                                                     len(body)))
    shown = {(depth, path.upper() if edition is rf.DIRGAUGE16 else path): total
             for (depth, path), total in expected.items()}
    check(found == shown, "%s: the directories read are %s, the tree's %s" % (edition.name, found, shown))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dump", required=True)
    parser.add_argument("--dirgauge", required=True)
    parser.add_argument("--dirgauge16", required=True)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()

    dump = run(args.emulator, [args.dump])
    check(dump.returncode == 0, "the dump ended with %d" % dump.returncode)
    check_constants(json.loads(dump.stdout))

    work = tempfile.mkdtemp(prefix="dg-format-")
    try:
        top = os.path.join(work, "base")
        os.makedirs(top)
        expected = make_tree(top)
        for program, edition in ((args.dirgauge, rf.DIRGAUGE), (args.dirgauge16, rf.DIRGAUGE16)):
            check_report(program, edition, top, expected, args.emulator)
    finally:
        shutil.rmtree(work)
    print("%d failures" % len(failures) if failures else "the module and the header agree; both reports read back")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
