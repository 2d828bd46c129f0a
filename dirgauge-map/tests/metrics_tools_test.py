#!/usr/bin/env python3
"""--metrics as the monitoring tools take it: promtool's check accepts the
output of reports with hostile names, and a real node_exporter, started on
loopback with its textfile collector on a folder of ours, serves every
series with its value. A failed write leaves the collector the file it had.
Without promtool (Debian package prometheus) or node_exporter (package
prometheus-node-exporter) that part says it is skipped; without either the
test counts as skipped (status 77).

    metrics_tools_test.py --map build/dev/dirgauge-map/dirgauge-map --dirgauge build/dev/dirgauge/dirgauge
"""

import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import urllib.request

SKIPPED = 77
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import report_format as form  # noqa: E402
from loopback import free_port  # noqa: E402

# Names a host allows that the format must carry as one label value each.
HOSTILE = [
    b'quote"} 1',
    b"back\\slash",
    b'{a="b",c}',
    b"caf\xe9-\xff\xfe",
    b"\xc3\xa9t\xc3\xa9 \xf0\x9f\x93\x81",
    b"# HELP x y",
    b"tab\there",
    b"cr\rhere",
    b"a?b",
    b"a?b",  # a sibling that prints alike
]


def crafted_report():
    """A report of /t with each hostile name below it, and a large total."""
    def text(name):  # the bytes as they are, whatever they are
        return name.decode("utf-8", "surrogateescape")

    lines = [form.header(form.DIRGAUGE, "/t"), form.directory_line(form.DIRGAUGE, 9223372036854775807, 0, 0, 0, "/t")]
    for number, name in enumerate(HOSTILE):
        path = "/t\\" + text(name)
        lines.append(form.directory_line(form.DIRGAUGE, 1000 + number, 1, 0, 1, path))
        lines.append(form.directory_line(form.DIRGAUGE, 500 + number, 50, 0, 2, path + "\\inner"))
    lines.append(form.closing_rule(form.DIRGAUGE))
    return "".join(lines).encode("utf-8", "surrogateescape")


def real_report(dirgauge, root):
    """A report the 32-bit program makes of a tree with hostile names."""
    tree = os.path.join(root, "tree")
    os.mkdir(tree)
    for name in [b'quote"', b"back\\slash", b"{x=1}", b"caf\xe9", b"new\nline", b"\x1b[2J"]:
        path = os.path.join(os.fsencode(tree), name)
        os.mkdir(path)
        with open(os.path.join(path, b"f"), "wb") as out:
            out.write(b"x" * 1234)
    return subprocess.run([dirgauge, tree], check=True, stdout=subprocess.PIPE).stdout


def unescape(value):
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), value)


def series_of(text):
    """{(name, label value): value} of the exposition text (our metrics only)."""
    found = {}
    for line in text.splitlines():
        match = re.fullmatch(r'(node_directory_size_bytes|dirgauge_report_complete)\{(\w+)="((?:[^"\\]|\\.)*)"\} (\S+)',
                             line)
        if match:
            key = (match.group(1), unescape(match.group(3)))
            assert key not in found, "a series twice: %r" % (key,)
            found[key] = float(match.group(4))
    return found


def metrics(map_program, report, out, extra=(), limit=None):
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return subprocess.run([map_program, report, "--metrics", "-o", out, *extra], stderr=subprocess.PIPE,
                          preexec_fn=limited)


def check_promtool(files):
    for path in files:
        with open(path, "rb") as text:
            run = subprocess.run(["promtool", "check", "metrics"], stdin=text, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT)
        if run.returncode != 0 or run.stdout.strip():
            raise AssertionError("promtool on %s: %s" % (path, run.stdout.decode(errors="replace")))
    print("promtool check metrics accepts the metrics of %d reports" % len(files))


class NodeExporter:
    """node_exporter with the textfile collector alone, on 127.0.0.1."""

    def __init__(self, folder):
        self.folder = folder
        self.process = None

    def __enter__(self):
        for _ in range(5):  # another process may take the port first
            self.port = free_port()
            self.process = subprocess.Popen(
                ["prometheus-node-exporter", "--web.listen-address=127.0.0.1:%d" % self.port,
                 "--collector.disable-defaults", "--collector.textfile",
                 "--collector.textfile.directory=" + self.folder],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            # Ready once it says it listens; gone when it could not bind.
            for line in self.process.stderr:
                if "Listening on" in line:
                    return self
                if "address already in use" in line:
                    break
            self.process.wait()
        raise AssertionError("node_exporter did not start")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        self.process.stderr.close()

    def scrape(self):
        with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % self.port) as answer:
            return answer.read().decode()


def expect_served(text, wanted, what):
    served = series_of(text)
    for key, value in wanted.items():
        if served.get(key) != value:
            raise AssertionError("%s: %r is %r in node_exporter, %r in the file" % (what, key, served.get(key), value))
    if re.search(r"^node_textfile_scrape_error 0$", text, re.M) is None:
        raise AssertionError("%s: the collector reports a scrape error" % what)


def check_node_exporter(map_program, reports, root):
    folder = os.path.join(root, "textfile")
    os.mkdir(folder)
    prom = [os.path.join(folder, "dirgauge-%d.prom" % i) for i in range(len(reports))]
    for report, out in zip(reports, prom):
        assert metrics(map_program, report, out, ["--depth", "9"]).returncode == 0
    wanted = {}
    for out in prom:
        with open(out, encoding="utf-8") as text:
            wanted.update(series_of(text.read()))
    with NodeExporter(folder) as exporter:
        expect_served(exporter.scrape(), wanted, "first scrape")

        # A write that fails midway (a file-size limit) leaves the file the
        # collector reads as it was, and no other file beside it.
        before = os.listdir(folder)
        run = metrics(map_program, reports[0], prom[0], ["--depth", "9"], limit=300)
        assert run.returncode == 2, run.stderr
        assert sorted(os.listdir(folder)) == sorted(before), os.listdir(folder)
        expect_served(exporter.scrape(), wanted, "after a failed write")
    print("node_exporter serves %d series of dirgauge-map, values exact" % len(wanted))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    parser.add_argument("--dirgauge", required=True)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    if args.emulator:
        print("skipped: the monitoring tools run on this host's CPU; the build's is another")
        return SKIPPED
    have_promtool = shutil.which("promtool") is not None
    have_exporter = shutil.which("prometheus-node-exporter") is not None
    if not have_promtool and not have_exporter:
        print("skipped: neither promtool (Debian: prometheus) nor node_exporter (prometheus-node-exporter)")
        return SKIPPED
    root = tempfile.mkdtemp(prefix="dgmap-metrics-")
    try:
        crafted = os.path.join(root, "crafted.txt")
        with open(crafted, "wb") as out:
            out.write(crafted_report())
        real = os.path.join(root, "real.txt")
        with open(real, "wb") as out:
            out.write(real_report(args.dirgauge, root))
        reports = [crafted, real]
        if have_promtool:
            outs = []
            for i, report in enumerate(reports):
                for depth in ["0", "2", "9"]:
                    out = os.path.join(root, "check-%d-%s.prom" % (i, depth))
                    assert metrics(args.map, report, out, ["--depth", depth]).returncode == 0
                    outs.append(out)
            check_promtool(outs)
        else:
            print("promtool: skipped (Debian package prometheus)")
        if have_exporter:
            check_node_exporter(args.map, reports, root)
        else:
            print("node_exporter: skipped (Debian package prometheus-node-exporter)")
    finally:
        shutil.rmtree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
