#!/usr/bin/env python3
"""The map's pages in a browser engine (Chromium, Firefox or WebKitGTK),
used the way a person uses them: the reports come from the project's own
programs on a fixture tree made here, and the page is clicked, typed into
and read back. Every step waits for what the page does in answer (its
drawing counter, the directory it shows, a text it sets), never for time.

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when
the engine is not installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
from engine import Unavailable  # noqa: E402
import engines  # noqa: E402
import map_history  # noqa: E402
import map_shapes  # noqa: E402
import report_format  # noqa: E402

SKIPPED = 77
# Names that would run something if the page ever took a name for markup or
# code: each calls pwned(), which the test defines and watches.
HOSTILE = ["<img src=x onerror=pwned()>", "javascript:pwned()", "\"'&amp;", "{{pwned()}}", "${pwned()}"]
# '/' cannot be in a host name, so these come in a report written here.
HOSTILE_IN_REPORT = ["</script><script>pwned()</script>", "<!--<script>pwned()</script>"]
WATCH = "window.pwned = () => { window.__pwned = (window.__pwned || 0) + 1; };"
WATCH_AFTER = "(() => { if (!window.pwned) %s })()" % WATCH


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def make_file(path, size):
    with open(path, "wb") as out:
        out.write(b"x" * size)


def build_tree(top):
    """A tree whose sizes the checks know; returns the base directory."""
    base = os.path.join(top, "base")
    for d in ["big/inner", "mid", "small"] + HOSTILE + ["\u00e9t\u00e9 \u65e5\u672c"]:
        os.makedirs(os.path.join(base, d), exist_ok=True)
    make_file(os.path.join(base, "own"), 4000)
    make_file(os.path.join(base, "big/f"), 60000)
    make_file(os.path.join(base, "big/inner/f"), 20000)
    make_file(os.path.join(base, "big/inner/x"), 5000)
    make_file(os.path.join(base, "mid/f"), 30000)
    make_file(os.path.join(base, "small/f"), 5000)
    for k, name in enumerate(HOSTILE):
        make_file(os.path.join(base, name, "f"), 1000 + 500 * k)
    return base


# The programs' own CPU may need an emulator (a cross build); the browser
# and the host's tools never do.
EMULATOR = []


def run(command, cwd=None, want=0):
    command = EMULATOR + command
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(result.returncode == want, "%s ended with %d: %s" % (command, result.returncode, result.stderr.decode()))
    return result.stdout


class Checks:
    def __init__(self, args, browser, work):
        self.args = args
        self.browser = browser
        self.work = work
        self.shots = args.shots
        os.makedirs(self.shots, exist_ok=True)

    # ---- helpers -------------------------------------------------------------
    def page(self, report_paths, name):
        out = os.path.join(self.work, name)
        run([self.args.map] + report_paths + ["-o", out])
        return out

    def open(self, path, fragment=""):
        b = self.browser
        b.navigate("about:blank")
        b.navigate("file://" + path + fragment)
        b.wait_for("document.body.dataset.drawn")
        # Where the engine has no way to run it before the page, from here on.
        b.evaluate(WATCH_AFTER)

    def js(self, expression):
        return self.browser.evaluate(expression)

    def layout(self):
        return self.js("dirgaugeMap.layout()")

    def node_named(self, suffix):
        return self.js("""(() => { for (let i = 0; ; i++) { const p = dirgaugeMap.path(i); if (p === undefined) return -1;
                         if (p.endsWith(%r)) return i; } })()""" % ("\\" + suffix))

    def point_in(self, node, centre=True):
        """The centre of `node`'s rectangle, or a point in its label strip
        (inside it, but outside what is nested in it)."""
        box = self.js("(() => { const r = document.getElementById('map').getBoundingClientRect(); return [r.left, r.top]; })()")
        for rect in self.layout():
            if rect["node"] == node and rect["kind"] == "dir":
                if centre:
                    return box[0] + rect["x"] + rect["w"] / 2, box[1] + rect["y"] + rect["h"] / 2
                return box[0] + rect["x"] + 6, box[1] + rect["y"] + 6
        raise Failure("directory %d is not drawn" % node)

    def wait_current(self, node):
        self.browser.wait_for("dirgaugeMap.current() === %d" % node)

    def rows(self):
        """The rows in view: their cells, their classes, and their cells by
        the column titles (which columns are shown depends on the room)."""
        rows = self.js("""[...document.querySelectorAll('#spacer .row')].sort((a, b) => a.dataset.index - b.dataset.index)
                          .map((r) => ({cells: [...r.children].map((c) => c.textContent), cls: r.className}))""")
        titles = self.js("[...document.querySelectorAll('#listhead span')].map((s) => s.textContent)")
        for row in rows:
            row["by"] = dict(zip(titles, row["cells"]))
        return rows

    def shot(self, name):
        self.browser.screenshot(os.path.join(self.shots, name))

    # ---- the map of one report -----------------------------------------------
    def map_of_a_real_report(self):
        base = build_tree(self.work)
        report = os.path.join(self.work, "report.txt")
        with open(report, "wb") as out:
            out.write(run([self.args.dirgauge, base]))
        page = self.page([report], "map.html")
        self.open(page)

        # Rectangles: area = bytes, within a pixel along each side.
        size = self.js("dirgaugeMap.canvasSize()")
        total = self.js("dirgaugeMap.bytes(0)")
        check(total == 4000 + 85000 + 30000 + 5000 + sum(1000 + 500 * k for k in range(len(HOSTILE))), "total %s" % total)
        rects = self.layout()
        check(len(rects) >= 8, "only %d rectangles drawn" % len(rects))
        for r in rects:
            want = size["w"] * size["h"] * r["weight"] / total
            check(abs(r["w"] * r["h"] - want) <= r["w"] + r["h"], "rectangle of %s: %s, want area %s" % (r, r["w"] * r["h"], want))
        check(any(r["kind"] == "files" and r["weight"] == 4000 for r in rects), "the base's own files have no rectangle")
        self.shot("map.png")

        # The list: every child, largest first, with exact bytes and shares.
        rows = self.rows()
        sizes = [int(r["cells"][1].replace(",", "")) for r in rows]
        check(sizes == sorted(sizes, reverse=True), "list not sorted: %s" % sizes)
        check(rows[0]["cells"][0] == "big" and rows[0]["cells"][1] == "85,000", "first row %s" % rows[0])
        check(rows[0]["cells"][3].startswith("63.43") and rows[0]["cells"][3].endswith(" %"), "%%rel of big: %s" % rows[0])
        names = [r["cells"][0] for r in rows]
        for name in HOSTILE:
            check(name in names, "the name %r is not shown as text (%s)" % (name, names))

        # Hover shows the full path, bytes and shares.
        big = self.node_named("big")
        self.browser.move(*self.point_in(big, centre=False))
        self.browser.wait_for("document.getElementById('info').textContent.includes('85,000 bytes')")
        tip = self.js("[document.getElementById('tip').hidden, document.getElementById('tip').textContent]")
        check(not tip[0] and (base + "\\big") in tip[1] and "%rel 63.43 %" in tip[1], "tip: %s" % tip)

        x, y = self.point_in(big)
        # A click zooms in; the fragment names the directory; the
        # breadcrumb, Backspace and the back button zoom out.
        self.browser.click(x, y)
        self.wait_current(big)
        check(self.js("location.hash") == "#/big", "fragment %s" % self.js("location.hash"))
        crumbs = self.js("[...document.querySelectorAll('#crumbs button')].map((b) => b.textContent)")
        check(crumbs == [base, "big"], "breadcrumb %s" % crumbs)
        self.shot("map-zoomed.png")
        self.js("document.querySelector('#crumbs button').click()")
        self.wait_current(0)
        self.browser.click(x, y)
        self.wait_current(big)
        self.browser.press("Backspace")
        self.wait_current(0)
        self.browser.click(x, y)
        self.wait_current(big)
        self.js("history.back()")
        self.wait_current(0)

        # A bookmarked fragment opens where it points.
        inner = self.node_named("big\\inner")
        self.open(page, "#/big/inner")
        self.wait_current(inner)

        # Keyboard only: Tab to the map, arrows, Enter in, Escape out. The
        # pointer goes off the map first, so that no hover speaks in between.
        self.browser.move(1, 1)
        self.open(page)
        self.tab_to("map")
        self.browser.press("ArrowRight")
        self.browser.wait_for("document.getElementById('info').textContent.includes('30,000 bytes')")
        self.browser.press("ArrowLeft")
        self.browser.wait_for("document.getElementById('info').textContent.includes('85,000 bytes')")
        self.browser.press("Enter")
        self.wait_current(big)
        self.browser.press("Escape")
        self.wait_current(0)
        # ... and in the list: Tab on to it, arrow down, Enter.
        self.js("document.getElementById('list').focus()")
        self.browser.press("ArrowDown")
        self.browser.wait_for("document.querySelector('#spacer .row.selected')")
        self.browser.press("Enter")
        self.wait_current(big)

        # Search: paths containing the text, largest first; a click jumps.
        self.open(page)
        self.js("document.getElementById('search').focus()")
        self.browser.type_text("INNER")
        self.browser.wait_for("document.querySelectorAll('#results button').length > 0")
        found = self.js("[...document.querySelectorAll('#results button')].map((b) => b.textContent)")
        check(len(found) == 1 and found[0].endswith(base + "\\big\\inner"), "search found %s" % found)
        self.js("document.querySelector('#results button').click()")
        self.wait_current(inner)
        # Text with a backslash or a slash runs across names, and from the
        # base into the tree below it.
        for text, want in (("G\\INN", ["big\\inner"]), ("g/inn", ["big\\inner"]), ("base\\b", ["big", "big\\inner"]),
                           ("e\\big\\i", ["big\\inner"]), ("base\\big\\inner", ["big\\inner"]),
                           ("\\\u00e9t\u00e9 \u65e5", ["\u00e9t\u00e9 \u65e5\u672c"]), ("r\\x", [])):
            self.open(page)
            self.js("document.getElementById('search').focus()")
            self.browser.type_text(text)
            self.browser.wait_for("document.querySelector('#results p')")
            found = self.js("[...document.querySelectorAll('#results button')].map((b) => b.textContent.split('  ')[1])")
            check(found == [base + "\\" + w for w in want], "search for %r found %s" % (text, found))
        self.open(page)
        self.js("document.getElementById('search').focus()")
        self.browser.type_text("pwned")
        self.browser.wait_for("document.querySelectorAll('#results button').length > 0")
        found = self.js("[...document.querySelectorAll('#results button')].map((b) => b.textContent.split('  ')[1])")
        want = [base + "\\" + n for n in sorted(HOSTILE[:2] + HOSTILE[3:], key=lambda n: -(1000 + 500 * HOSTILE.index(n)))]
        check(found == want, "search for pwned: %s, want %s" % (found, want))

        # Hover over every rectangle: none of the names may have run.
        for r in self.layout():
            box = self.js("(() => { const r = document.getElementById('map').getBoundingClientRect(); return [r.left, r.top]; })()")
            self.browser.move(box[0] + r["x"] + r["w"] / 2, box[1] + r["y"] + r["h"] / 2)
        check(self.js("window.__pwned === undefined"), "a name ran as code")
        check(self.js("document.querySelectorAll('img, iframe, object, embed').length") == 0, "a name became markup")
        return base, report

    def reading_the_map(self, base):
        """A tile and its row mark each other under the pointer; search
        hits are marked on the map; "/" goes to the search, arrows through
        its hits, Escape out of it before it goes up; the tab's title and
        the copied path follow the directory shown."""
        page = os.path.join(self.work, "map.html")
        self.open(page)
        big, mid = self.node_named("big"), self.node_named("mid")
        self.browser.move(*self.point_in(mid))
        self.browser.wait_for("dirgaugeMap.marked().hovered === %d" % mid)
        marked = self.js("[...document.querySelectorAll('#spacer .row.marked .name')].map((n) => n.textContent)")
        check(marked == ["mid"], "rows marked for the tile of mid: %s" % marked)
        self.browser.move(1, 1)
        self.browser.wait_for("document.querySelectorAll('#spacer .row.marked').length === 0")
        row = self.js("""(() => { const r = [...document.querySelectorAll('#spacer .row')].find((r) =>
                         r.querySelector('.name').textContent === 'big').getBoundingClientRect();
                         return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        self.browser.move(*row)
        self.browser.wait_for("dirgaugeMap.marked().linked === %d" % big)

        # The search: "/" from the map, hits marked, arrows, Escape.
        self.open(page, "#/big")
        self.js("document.getElementById('map').focus()")
        self.browser.press("/")
        self.browser.wait_for("document.activeElement.id === 'search'")
        self.browser.type_text("inner")
        self.browser.wait_for("document.querySelector('#results p')")
        inner = self.node_named("big\\inner")
        check(self.js("dirgaugeMap.marked().hits") == [inner], "hits on the map: %s" % self.js("dirgaugeMap.marked()"))
        self.browser.press("ArrowDown")
        self.browser.wait_for("document.activeElement.parentElement.id === 'results'")
        self.browser.press("ArrowUp")
        self.browser.wait_for("document.activeElement.id === 'search'")
        self.browser.press("Escape")
        self.browser.wait_for("document.activeElement.id === 'map'")
        check(self.js("dirgaugeMap.current()") == big and self.js("document.getElementById('search').value") == "",
              "Escape in the search: at %s" % self.js("dirgaugeMap.current()"))
        check(self.js("dirgaugeMap.marked().hits") == [], "hits stay marked")
        self.browser.press("Escape")
        self.wait_current(0)

        # The title and the path to paste: this report was made on a POSIX host.
        self.open(page, "#/big/inner")
        check(self.js("document.title").startswith("inner \u2014 " + base), "title %s" % self.js("document.title"))
        check(self.js("dirgaugeMap.hostPath(%d)" % inner) == base + "/big/inner", "host path %s" % self.js("dirgaugeMap.hostPath(%d)" % inner))
        self.browser.click(*self.centre_of("#copy"))
        told = self.browser.wait_for("(() => { const t = document.getElementById('info').textContent; "
                                     "return /^(Copied|The browser would not copy)/.test(t) && t; })()")
        check(told.endswith(": " + base + "/big/inner"), "copy said %r" % told)

    def tab_to(self, element_id, presses=6):
        """Tab from the top of the page until the element has the focus (the
        header's buttons come first)."""
        for _ in range(presses):
            self.browser.press("Tab")
            if self.browser.wait_for("document.activeElement !== document.body && [document.activeElement.id]")[0] == element_id:
                return
        raise Failure("%d presses of Tab did not reach #%s" % (presses, element_id))

    def centre_of(self, selector):
        return self.js("(() => { const r = document.querySelector(%r).getBoundingClientRect(); "
                       "return [r.left + r.width / 2, r.top + r.height / 2]; })()" % selector)

    def written_report(self, name, lines):
        """A report of base B written here: `lines` are its directory lines."""
        edition = report_format.DIRGAUGE
        report = os.path.join(self.work, name)
        with open(report, "w", encoding="utf-8", newline="") as out:
            out.write(report_format.header(edition, "B")
                      + "".join(line + edition.after_path + report_format.LINE_END for line in lines)
                      + report_format.closing_rule(edition))
        return report

    def names_only_as_text(self):
        lines = ["       300  0.00%  0.00%   B"]
        for k, name in enumerate(HOSTILE_IN_REPORT):
            lines.append("       %3d 50.00%%  0.00%%     B\\%s" % (150, name))
        report = self.written_report("hostile.txt", lines)
        self.open(self.page([report], "hostile.html"))
        names = [r["cells"][0] for r in self.rows()]
        check(sorted(names) == sorted(HOSTILE_IN_REPORT), "names %s" % names)
        check(self.js("window.__pwned === undefined"), "a name ran as code")
        check(self.js("document.scripts.length") == 1, "a name made a script element")

    def wide_numbers(self):
        """Numbers as wide as a scan of / has them (sparse files: 11 TiB,
        thousands of per cent of the drive) fit their columns, in the map
        and in the growth view."""
        older = self.written_report("wide-old.txt", [
            "1073741824  0.00% 39.70%   B", "1073636556 99.99% 39.69%     B\\work", "    105268  0.01%  0.00%     B\\tmp"])
        newer = self.written_report("wide-new.txt", [
            "12201807009569  0.00% 4509.95%   B", "12135342035382 99.46% 4485.38%     B\\work",
            "   66464974187  0.54% 24.57%     B\\tmp"])
        overflowing = """[...document.querySelectorAll('#listhead span.num, #spacer .row .num')]
                         .filter((c) => c.scrollWidth > c.clientWidth).map((c) => c.textContent)"""
        for reports, name in (([newer], "wide.html"), ([older, newer], "wide-growth.html")):
            self.open(self.page(reports, name))
            check(len(self.rows()) == 2, "rows %s" % self.rows())
            check(self.js(overflowing) == [], "%s: numbers wider than their column: %s" % (name, self.js(overflowing)))

    def exact_bytes(self):
        """Byte counts past 2^53 show every digit, in the header, the list,
        the status line and the growth view's change."""
        top = "9223372036854775807"
        older = self.written_report("exact-old.txt", ["%s  0.00%%  0.00%%   B" % top, "9223372036854775806 99.99%  0.00%     B\\x"])
        newer = self.written_report("exact-new.txt", ["9223372036854775806  0.00%  0.00%   B",
                                                      "9223372036854775805 99.99%  0.00%     B\\x"])
        self.open(self.page([older], "exact.html"))
        facts = self.js("document.getElementById('facts').textContent")
        check("9,223,372,036,854,775,807 bytes (8.0 EiB)" in facts, "facts: %s" % facts)
        rows = self.rows()
        check(rows[0]["cells"][:2] == ["x", "9,223,372,036,854,775,806"], "row %s" % rows[0])
        check(rows[1]["cells"][:2] == ["(files directly here)", "1"], "row %s" % rows[1])
        check(self.js("dirgaugeMap.bytes(0)") == top, "bytes(0) %s" % self.js("dirgaugeMap.bytes(0)"))
        self.open(self.page([older, newer], "exact-growth.html"))
        facts = self.js("document.getElementById('facts').textContent")
        check("Older: " in facts and "9,223,372,036,854,775,807 bytes" in facts and "Difference: -1 bytes (-1 B)" in facts,
              "facts: %s" % facts)
        row = self.rows()[0]
        check(row["cells"][0] == "x" and row["by"]["change"] == "-1 B" and "shrunk" in row["cls"], "growth row %s" % row)
        self.js("document.querySelector('#spacer .row').click()")
        said = self.js("document.getElementById('info').textContent")
        check("9,223,372,036,854,775,805 bytes" in said and "was 9,223,372,036,854,775,806 bytes, -1 bytes (-1 B)" in said,
              "the row says %s" % said)

    def dos_edition_and_a_cut_report(self, base):
        report = os.path.join(self.work, "report16.txt")
        text = run([self.args.dirgauge16, base])
        with open(report, "wb") as out:
            out.write(text)
        self.open(self.page([report], "map16.html"))
        check("dirgauge16" in self.js("document.getElementById('facts').textContent"), "edition not shown")
        check(self.js("dirgaugeMap.path(1)").startswith(base + "\\"), "DOS path %s" % self.js("dirgaugeMap.path(1)"))
        cut = os.path.join(self.work, "cut.txt")
        with open(cut, "wb") as out:
            out.write(text[: len(text) // 2 + 7])
        out = os.path.join(self.work, "cut.html")
        run([self.args.map, cut, "-o", out], want=1)
        self.open(out)
        warning = self.js("[document.getElementById('warning').hidden, document.getElementById('warning').textContent]")
        check(not warning[0] and warning[1].startswith("Incomplete report: the report is cut short in line"), "warning %s" % warning)
        # What the lines after the cut held is not in the report, never the
        # base's own files: in the list and on the map.
        names = [r["cells"][0] for r in self.rows()]
        check("(not in the report)" in names and "(files directly here)" not in names, "rows of the cut base: %s" % names)
        cut_tiles = [t for t in self.layout() if t["kind"] == "cut"]
        check(len(cut_tiles) == 1 and not any(t["kind"] == "files" for t in self.layout()), "tiles %s" % self.layout())
        check(cut_tiles[0].get("label") in (None, "not in the report"), "label %s" % cut_tiles[0])

    def growth(self, base, old_report):
        # What changes: mid grows, big shrinks, small goes, new comes.
        make_file(os.path.join(base, "mid/g"), 40000)
        os.remove(os.path.join(base, "big/inner/x"))
        shutil.rmtree(os.path.join(base, "small"))
        os.makedirs(os.path.join(base, "new"))
        make_file(os.path.join(base, "new/f"), 7000)
        # The newer report starts from elsewhere: the roots are aligned.
        new_report = os.path.join(self.work, "report-new.txt")
        with open(new_report, "wb") as out:
            out.write(run([self.args.dirgauge, "base"], cwd=self.work))
        self.open(self.page([old_report, new_report], "growth.html"))
        facts = self.js("document.getElementById('facts').textContent")
        old_total = 124000 + sum(1000 + 500 * k for k in range(len(HOSTILE)))
        new_total = old_total + 40000 - 5000 - 5000 + 7000
        grouped = "{:,}".format
        check("Difference: +37,000 bytes" in facts and grouped(old_total) in facts and grouped(new_total) in facts,
              "facts: %s" % facts)
        tones = {}
        for r in self.layout():
            tones[self.js("dirgaugeMap.path(%d)" % r["node"]).split("\\")[-1]] = r["tone"]
        check(tones["mid"] == "grown" and tones["big"] == "shrunk" and tones["new"] == "new", "tones %s" % tones)
        check("small" not in tones, "a gone directory is drawn")
        rows = self.rows()
        check([r["cells"][0] for r in rows[:4]] == ["mid", "new (new)", "big", "small (gone)"],
              "rows by change: %s" % [r["cells"][:3] for r in rows[:5]])
        check(rows[0]["by"]["change"] == "+39.1 KiB" and "grown" in rows[0]["cls"], "mid row %s" % rows[0])
        check(rows[3]["by"].get("now", "") == "" and rows[3]["by"]["before"] == "4.9 KiB" and "gone" in rows[3]["cls"],
              "small row %s" % rows[3])
        self.shot("growth.png")


def showcase(checks, work):
    """The picture for the README: the map of a project-like tree, zoomed
    one level in, with a directory pointed at."""
    top = os.path.join(work, "showcase", "project")
    layout = {"src/core": 420000, "src/ui/widgets": 260000, "src/ui/themes": 90000, "src/net": 150000,
              "docs/manual": 120000, "docs/img": 380000, "build/obj/core": 900000, "build/obj/ui": 610000,
              "build/bin": 1200000, "node_modules/left-pad": 30000, "node_modules/lodash": 540000,
              "node_modules/react/cjs": 700000, "node_modules/react/umd": 300000, "assets/video": 2400000,
              "assets/audio": 800000, "tests/fixtures": 330000, "tests/unit": 80000}
    for folder, size in layout.items():
        os.makedirs(os.path.join(top, folder), exist_ok=True)
        for k in range(3):
            make_file(os.path.join(top, folder, "f%d" % k), size // (k + 2))
    report = os.path.join(work, "showcase.txt")
    with open(report, "wb") as out:
        out.write(run([checks.args.dirgauge, "project"], cwd=os.path.dirname(top)))
    b = checks.browser
    b.set_viewport(960, 540)
    checks.open(checks.page([report], "showcase.html"))
    build = checks.node_named("build")
    b.move(*checks.point_in(build, centre=False))
    b.wait_for("document.getElementById('tip').hidden === false")
    checks.shot("readme-map.png")
    b.set_viewport(*VIEWPORT)


VIEWPORT = (1200, 800)


def main():
    parser = argparse.ArgumentParser()
    for flag in ("--map", "--dirgauge", "--dirgauge16", "--shots"):
        parser.add_argument(flag, required=True)
    parser.add_argument("--engine", choices=sorted(engines.ENGINES), default="chromium")
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    if args.emulator:
        EMULATOR.append(args.emulator)
    for name in ("map", "dirgauge", "dirgauge16", "shots"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    # Each engine's pictures apart, so that they can be laid side by side.
    args.shots = os.path.join(args.shots, args.engine)
    try:
        browser = engines.start(args.engine, *VIEWPORT)
    except Unavailable as missing:
        print("skipped: %s" % missing)
        return SKIPPED
    work = tempfile.mkdtemp(prefix="dgmap-page-")
    try:
        browser.add_start_script(WATCH)
        checks = Checks(args, browser, work)
        base, report = checks.map_of_a_real_report()
        checks.reading_the_map(base)
        checks.names_only_as_text()
        checks.wide_numbers()
        checks.exact_bytes()
        checks.dos_edition_and_a_cut_report(base)
        checks.growth(base, report)
        shapes = map_shapes.Shapes(checks, check, Failure)
        shapes.deep_breadcrumb()
        shapes.wide_directory()
        shapes.labels_read()
        shapes.hues_kept()
        shapes.growth_colours()
        shapes.screens()
        map_history.History(checks, check, shapes, run).run()
        showcase(checks, work)
        problems = browser.problems()
        check(not problems, "the console reported: %s" % problems)
    except Failure as failure:
        print("FAILED in %s: %s" % (args.engine, failure))
        try:
            browser.screenshot(os.path.join(args.shots, "failure.png"))
        except Exception:  # the browser may be gone; the failure is what counts
            pass
        return 1
    except Exception:
        traceback.print_exc()
        try:
            browser.screenshot(os.path.join(args.shots, "failure.png"))
        except Exception:  # as above
            pass
        return 1
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    print("passed in %s: map, zoom, fragment, keyboard, hover, search, title, copy, hostile names, wide numbers, exact "
          "bytes, DOS edition, cut report, growth, a chain of %d levels, a directory of %d, contrast, hues, growth colours, "
          "every screen, history" % (args.engine, map_shapes.DEEP_LEVELS, map_shapes.WIDE))
    return 0


if __name__ == "__main__":
    sys.exit(main())
