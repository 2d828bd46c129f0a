"""The history page of three reports of a tree that changes between them,
made by the project's own programs: the map of the newest, each
directory's line of its bytes in every report, the largest change of the
period first with its change per day, a directory that came midway and one
that went, on every screen.
"""

import os
import shutil

DAY = 86400
START = 1767225600  # 2026-01-01 00:00 UTC


def make_file(path, size):
    with open(path, "wb") as out:
        out.write(b"x" * size)


class History:
    def __init__(self, checks, check, shapes, run):
        self.checks = checks
        self.run_program = run
        self.check = check
        self.shapes = shapes
        self.js = checks.js
        self.browser = checks.browser

    def reports(self):
        """Three weekly reports: logs grows by 300,000 bytes over the two
        weeks, cache comes in the second report, old goes after it."""
        work = os.path.join(self.checks.work, "history")
        base = os.path.join(work, "srv")
        for d in ("logs", "data/set", "old"):
            os.makedirs(os.path.join(base, d), exist_ok=True)
        make_file(os.path.join(base, "logs", "a"), 100000)
        make_file(os.path.join(base, "data/set", "f"), 200000)
        make_file(os.path.join(base, "old", "f"), 50000)
        paths = []
        for week in range(3):
            if week == 1:
                os.makedirs(os.path.join(base, "cache"))
                make_file(os.path.join(base, "cache", "c"), 30000)
                make_file(os.path.join(base, "logs", "b"), 120000)
            if week == 2:
                shutil.rmtree(os.path.join(base, "old"))
                make_file(os.path.join(base, "logs", "c"), 180000)
            path = os.path.join(work, "week%d.txt" % (week + 1))
            with open(path, "wb") as out:
                out.write(self.run_program([self.checks.args.dirgauge, "srv"], cwd=work))
            os.utime(path, (START + 7 * DAY * week, START + 7 * DAY * week))
            paths.append(path)
        return paths

    def rows(self):
        return self.checks.rows()

    def run(self):
        page = self.checks.page(self.reports(), "history.html")
        self.checks.open(page)
        self.check(self.js("dirgaugeMap.coverage().tiles") >= 3, "map tiles: %s" % self.js("dirgaugeMap.coverage()"))
        tones = {}
        for r in self.checks.layout():
            tones[self.js("dirgaugeMap.path(%d)" % r["node"]).split("\\")[-1]] = r["tone"]
        self.check(tones.get("logs") == "grown" and tones.get("cache") == "new" and tones.get("data") == "same"
                   and "old" not in tones, "tones over the period: %s" % tones)
        facts = self.js("document.getElementById('facts').textContent")
        self.check("History of 3 reports" in facts and "2026-01-01" in facts and "14 days" in facts and "per day" in facts,
                   "facts: %s" % facts)

        # The line of the directory shown, labelled with the first and the last report's dates.
        line = self.js("""(() => { const p = document.querySelector('#history-line svg.line path');
                          return [p ? p.getAttribute('d') : '', document.querySelector('#history-line .dates').textContent,
                                  document.querySelector('#history-line').getBoundingClientRect().height]; })()""")
        self.check(line[0].count("L") == 2 and line[1] == "2026-01-012026-01-15" and line[2] > 30, "the base's line: %s" % line)

        # The rows: each with its line; the new and the gone said so.
        names = {r["cells"][0]: r for r in self.rows()}
        self.check("cache (new in report 2 (2026-01-08))" in names and "old (gone after report 2 (2026-01-08))" in names,
                   "rows: %s" % list(names))
        lined = self.js("[...document.querySelectorAll('#spacer .row')].map((r) => !!r.querySelector('svg.line path'))")
        self.check(len(lined) >= 4 and all(lined), "rows without a line: %s" % lined)

        # Pointing at a row shows its line above.
        self.js("document.querySelector('#spacer .row').dispatchEvent(new MouseEvent('mouseenter'))")
        logs = self.checks.node_named("logs")
        self.check(self.js("document.getElementById('history-line').dataset.key") == "dir %d" % logs,
                   "the line shown: %s" % self.js("document.getElementById('history-line').dataset.key"))

        # The largest changes: logs' own files first, +300,000 bytes over 14 days.
        self.js("document.getElementById('show-changes').click()")
        self.browser.wait_for("dirgaugeMap.listing() === 'changes'")
        rows = self.rows()
        first = rows[0]["by"]
        self.check(rows[0]["cells"][0] == "logs (own files)" and first["change"] == "+293.0 KiB"
                   and first.get("per day") == "+20.9 KiB", "first change: %s" % rows[0])
        self.checks.shot("history.png")

        for width, height in ((1400, 900), (800, 600), (390, 844)):
            self.browser.set_viewport(width, height)
            self.checks.open(page)
            self.shapes.fits_the_screen("history", width, height)
            self.checks.shot("history-%dx%d.png" % (width, height))
        self.browser.set_viewport(1400, 900)
