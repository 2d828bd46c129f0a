#!/usr/bin/env python3
"""dirgauge-snapshot under a temporary root, without systemd: runs with
changes between them keep the reports and refresh the pages and the
metrics; retention keeps the newest; a mistyped or empty base fails and
keeps nothing; a run stopped midway leaves no report. The script itself
passes shellcheck, and the units systemd-analyze verify, where those tools
are installed.

    snapshot_test.py --script packaging/dirgauge-snapshot --units packaging \\
        --dirgauge build/dev/dirgauge/dirgauge --map build/dev/dirgauge-map/dirgauge-map
"""

import argparse
import glob
import gzip
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

ARGS = None


class Root:
    """A temporary root: bin/ with the programs, a defaults file, a tree."""

    def __init__(self, keep=52):
        self.path = tempfile.mkdtemp(prefix="dg-snapshot-")
        self.bin = os.path.join(self.path, "bin")
        os.mkdir(self.bin)
        os.symlink(os.path.abspath(ARGS.dirgauge), os.path.join(self.bin, "dirgauge"))
        os.symlink(os.path.abspath(ARGS.map), os.path.join(self.bin, "dirgauge-map"))
        self.state = os.path.join(self.path, "var", "lib", "dirgauge")
        self.textfile = os.path.join(self.path, "textfile")
        os.mkdir(self.textfile)
        self.defaults = os.path.join(self.path, "default-dirgauge")
        self.set_keep(keep)
        self.base = os.path.join(self.path, "srv", "data")
        os.makedirs(os.path.join(self.base, "logs"))
        self.file("logs/a.log", 1000)

    def set_keep(self, keep):
        with open(self.defaults, "w") as out:
            out.write("DIRGAUGE_KEEP=%s\nDIRGAUGE_STATE=%s\nDIRGAUGE_TEXTFILE_DIR=%s\n" % (keep, self.state,
                                                                                           self.textfile))

    def file(self, relative, size):
        path = os.path.join(self.base, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"x" * size)

    def env(self, bin_first=None):
        env = dict(os.environ)
        env["PATH"] = os.pathsep.join([p for p in [bin_first, self.bin, "/usr/bin", "/bin"] if p])
        env["DIRGAUGE_DEFAULTS"] = self.defaults
        return env

    def run(self, *args, bin_first=None):
        return subprocess.run(["sh", ARGS.script, *args], env=self.env(bin_first), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)

    def folder(self, name="srv-data"):
        return os.path.join(self.state, name)

    def reports(self, name="srv-data"):
        return sorted(os.path.basename(p) for p in glob.glob(os.path.join(self.folder(name), "*.txt.gz")))

    def remove(self):
        shutil.rmtree(self.path)


class Snapshot(unittest.TestCase):
    def setUp(self):
        self.root = Root()
        self.addCleanup(self.root.remove)

    def run_ok(self, *args):
        run = self.root.run("--name", "srv-data", *args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

    def test_runs_keep_reports_and_refresh_pages_and_metrics(self):
        root = self.root
        self.run_ok(root.base)
        folder = root.folder()
        self.assertEqual(len(root.reports()), 1)
        self.assertTrue(os.path.exists(os.path.join(folder, "latest.html")))
        self.assertFalse(os.path.exists(os.path.join(folder, "growth.html")))
        prom = os.path.join(root.textfile, "dirgauge-srv-data.prom")
        with open(prom) as text:
            self.assertIn('{directory="%s' % root.base, text.read())
        # The collector runs as a user of its own; the reports are private.
        self.assertEqual(stat.S_IMODE(os.stat(prom).st_mode), 0o644)
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)

        root.file("logs/b.log", 5000)
        self.run_ok(root.base)
        self.assertEqual(len(root.reports()), 2)
        self.assertTrue(os.path.exists(os.path.join(folder, "growth.html")))
        self.assertFalse(os.path.exists(os.path.join(folder, "history.html")))

        root.file("cache/c", 70000)
        self.run_ok(root.base)
        reports = root.reports()
        self.assertEqual(len(reports), 3)
        with open(os.path.join(folder, "history.html")) as page:
            history = page.read()
        data = history[history.index('<div id="dg-data" hidden><!--{"view":"history"'):]
        listed = data[data.index('"reports":['):data.index('],"n":')]
        self.assertEqual(listed.count('"file":"./'), 3)
        # Each kept report is the whole report, compressed.
        with gzip.open(os.path.join(folder, reports[-1]), "rb") as report:
            text = report.read()
        self.assertTrue(text.startswith(b"Dirgauge2/32"))
        self.assertIn(b"\\cache \r\n", text)
        with open(prom) as text:
            self.assertIn(' 76000\n', text.read())

        # The newest two stay; with fewer than three there is no history.
        root.set_keep(2)
        self.run_ok(root.base)
        kept = root.reports()
        self.assertEqual(len(kept), 2)
        self.assertEqual(kept[0], reports[2])
        self.assertFalse(os.path.exists(os.path.join(folder, "history.html")))
        self.assertEqual(sorted(n for n in os.listdir(folder) if not n.endswith(".txt.gz")),
                         [".lock", "growth.html", "latest.html"])

    def test_a_base_that_gives_no_report_fails_and_keeps_nothing(self):
        root = self.root
        os.mkdir(os.path.join(root.path, "empty"))
        cases = [
            ("a mistyped base", os.path.join(root.path, "srv", "dat"), "is not a directory"),
            ("a file", os.path.join(root.base, "logs", "a.log"), "is not a directory"),
            ("an empty directory", os.path.join(root.path, "empty"), "is empty: 0 bytes and no subdirectory"),
        ]
        for what, base, message in cases:
            with self.subTest(what):
                run = root.run("--name", "srv-data", base)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertEqual(root.reports(), [])
                self.assertEqual(os.listdir(root.textfile), [])
        root.set_keep("0")
        run = root.run(root.base)
        self.assertEqual(run.returncode, 1)
        self.assertIn("DIRGAUGE_KEEP must be a whole number of at least 1", run.stderr)

    def test_a_run_stopped_midway_leaves_no_report(self):
        root = self.root
        self.run_ok(root.base)
        before = root.reports()
        # A dirgauge that writes half a report, says so, and waits to be let go.
        fake = os.path.join(root.path, "fake-bin")
        os.mkdir(fake)
        written = os.path.join(root.path, "written")
        go_on = os.path.join(root.path, "go-on")
        os.mkfifo(written)
        os.mkfifo(go_on)
        with open(os.path.join(fake, "dirgauge"), "w") as out:
            out.write("#!/bin/sh\nhead -c 300 /dev/zero | tr '\\0' x\necho >%s\nread line <%s\n" % (written, go_on))
        os.chmod(os.path.join(fake, "dirgauge"), 0o755)
        for sig in [signal.SIGTERM, signal.SIGKILL]:
            with self.subTest(signal=sig.name):
                run = subprocess.Popen(["sh", ARGS.script, "--name", "srv-data", root.base],
                                       env=root.env(bin_first=fake), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                with open(written) as says:
                    says.read()
                run.send_signal(sig)
                with open(go_on, "w") as let_go:
                    let_go.write("\n")
                run.communicate()
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(root.reports(), before)
                # A trapped signal cleans up; what SIGKILL leaves has a name
                # no reader takes for a report, and the next run removes it.
                if sig == signal.SIGTERM:
                    self.assertEqual([n for n in os.listdir(root.folder()) if n.startswith(".new-")], [])
        self.run_ok(root.base)
        self.assertEqual(len(root.reports()), 2)
        self.assertEqual([n for n in os.listdir(root.folder()) if n.startswith(".new-")], [])

    def test_the_name_comes_from_the_base(self):
        root = self.root
        run = root.run(root.base)
        self.assertEqual(run.returncode, 0, run.stderr)
        if shutil.which("systemd-escape"):
            name = subprocess.run(["systemd-escape", "--path", root.base], stdout=subprocess.PIPE,
                                  text=True, check=True).stdout.strip()
        else:
            name = root.base.strip("/").replace("/", "-")
        self.assertEqual(len(root.reports(name)), 1)


class Tools(unittest.TestCase):
    def test_shellcheck(self):
        if not shutil.which("shellcheck"):
            self.skipTest("shellcheck is missing (Debian package shellcheck)")
        run = subprocess.run(["shellcheck", "-s", "sh", ARGS.script], stdout=subprocess.PIPE, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)

    def test_systemd_analyze_verify(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("systemd-analyze is missing (Debian package systemd)")
        folder = tempfile.mkdtemp(prefix="dg-units-")
        self.addCleanup(shutil.rmtree, folder)
        # An instance of each template, its program where the package puts it
        # replaced by the script here.
        units = []
        for kind in ["service", "timer"]:
            with open(os.path.join(ARGS.units, "dirgauge-snapshot@." + kind)) as unit:
                text = unit.read().replace("ExecStart=dirgauge-snapshot", "ExecStart=" + os.path.abspath(ARGS.script))
            path = os.path.join(folder, "dirgauge-snapshot@srv-data." + kind)
            with open(path, "w") as out:
                out.write(text)
            units.append(path)
        run = subprocess.run(["systemd-analyze", "verify", "--man=no", *units], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(run.stdout.strip(), "")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--units", required=True)
    parser.add_argument("--dirgauge", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--emulator", default="")
    ARGS, rest = parser.parse_known_args()
    if ARGS.emulator:
        print("skipped: the script runs the programs directly; these are built for another CPU")
        return 77
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
