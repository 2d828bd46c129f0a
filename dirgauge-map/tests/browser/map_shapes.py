"""The map's pages on reports of every shape and on every screen: a /usr
of a desktop, what grew between two reports, a chain of 10,004 levels and
a directory of 30,000 subdirectories, each at 1400 x 900, 800 x 600 and
390 x 844. The checks read what the page lays out (its rectangles, its
rows, its header) and write a picture of each page at each size.
"""

import os
import random
import re

import report_format

EDITION = report_format.DIRGAUGE
CAPACITY = 500 * 10**9
SCREENS = ((1400, 900), (800, 600), (390, 844))
DEEP_LEVELS = 10004
WIDE = 30000
MiB = 2**20


def write_tree(path, base, directories):
    """A report of `directories`, each (depth, name, own bytes) in report
    order, with totals and shares as dirgauge writes them."""
    count = len(directories)
    totals = [own for _, _, own in directories]
    parents, stack = [-1] * count, []
    for i, (depth, _, _) in enumerate(directories):
        del stack[depth:]
        parents[i] = stack[-1] if stack else -1
        stack.append(i)
    for i in range(count - 1, 0, -1):
        totals[parents[i]] += totals[i]
    paths, lines = [], []
    for i, (depth, name, _) in enumerate(directories):
        del paths[depth:]
        paths.append(base if depth == 0 else paths[-1] + "\\" + name)
        above = totals[parents[i]] if i else 0
        lines.append(report_format.directory_line(EDITION, totals[i], 100.0 * totals[i] / above if above else 0.0,
                                                  100.0 * totals[i] / CAPACITY, depth, paths[-1]))
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(report_format.header(EDITION, base) + "".join(lines) + report_format.closing_rule(EDITION))
    return path


def nested(tree, depth=1):
    """(depth, name, own) of a nested dict: a number is a directory's own
    bytes, a dict its subdirectories (the key "" its own bytes)."""
    for name, value in tree.items():
        if name == "":
            continue
        if isinstance(value, dict):
            yield depth, name, value.get("", 0)
            yield from nested(value, depth + 1)
        else:
            yield depth, name, value


USR = {
    "bin": 400 * MiB, "sbin": 60 * MiB, "libexec": 20 * MiB,
    "lib": {"": 20 * MiB, "x86_64-linux-gnu": {"": 900 * MiB, "dri": 200 * MiB, "gconv": 8 * MiB, "perl5": 30 * MiB},
            "python3": {"": 40 * MiB, "dist-packages": {"": 10 * MiB, "numpy": 90 * MiB, "scipy": 150 * MiB}},
            "jvm": {"java-17-openjdk-amd64": {"": MiB, "lib": 250 * MiB}}, "gcc": {"x86_64-linux-gnu": {"12": 120 * MiB}}},
    "share": {"": 5 * MiB, "doc": 30 * MiB, "locale": 120 * MiB, "fonts": 90 * MiB,
              "icons": {"hicolor": 40 * MiB, "Adwaita": 60 * MiB}, "man": {"man1": 10 * MiB, "man3": 25 * MiB}},
    "include": {"": 40 * MiB, "c++": {"12": 60 * MiB}, "linux": 10 * MiB},
    "local": {"bin": MiB, "lib": {"python3.11": {"dist-packages": 3 * MiB}}},
    "src": {"linux-headers-6.1.0": {"include": 50 * MiB, "arch": 80 * MiB}},
}

# What changes between the two growth reports: var\log's own files shrink
# while a new 286 MiB directory comes below them, home\bob\old-project goes,
# home\alice grows by 8 bytes (a change too small to colour), a new
# srv\data comes, tmp grows by 8 bytes.
OLDER = {"var": {"log": {"": 50_000_000, "journal": 400_000_000}, "cache": 200_000_000},
         "home": {"alice": 3_000_000_000, "bob": {"": 1_000_000_000, "old-project": 250_000_000}},
         "opt": 500_000_000, "tmp": 8}
NEWER = {"var": {"log": {"": 30_000_000, "journal": 400_000_000, "huge": 300_000_000}, "cache": 210_000_000},
         "home": {"alice": 3_000_000_008, "bob": 1_000_000_000},
         "opt": 500_000_000, "tmp": 16, "srv": {"data": 120_000_000}}


def make_reports(work):
    """The four shapes' reports: {name: [report paths]}."""
    reports = {
        "usr": [write_tree(os.path.join(work, "usr.txt"), "/usr", [(0, "", 0)] + list(nested(USR)))],
        "growth": [write_tree(os.path.join(work, "older.txt"), "/", [(0, "", 1000)] + list(nested(OLDER))),
                   write_tree(os.path.join(work, "newer.txt"), "/", [(0, "", 1000)] + list(nested(NEWER)))],
        "deep": [write_tree(os.path.join(work, "deep.txt"), "/srv/deep",
                            [(d, "level%d" % d, 1000 if d == DEEP_LEVELS - 1 else 0) for d in range(DEEP_LEVELS)])],
    }
    rng = random.Random(3)
    wide = [(0, "", 5000)] + [(1, "%08x" % rng.getrandbits(32), int(rng.lognormvariate(9, 2.5))) for _ in range(WIDE)]
    reports["wide"] = [write_tree(os.path.join(work, "wide.txt"), "/var/mail", wide)]
    return reports


def rgb(text):
    return [int(v) for v in re.findall(r"\d+", text)[:3]]


def luminance(colour):
    def linear(v):
        c = v / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def chroma(colour):
    return max(colour) - min(colour)


def hue(colour):
    """The hue of an sRGB colour in degrees."""
    r, g, b = (v / 255 for v in colour)
    most, least = max(r, g, b), min(r, g, b)
    if most == least:
        return 0.0
    d = most - least
    h = (g - b) / d % 6 if most == r else (b - r) / d + 2 if most == g else (r - g) / d + 4
    return 60 * h


# In the page: rectangles of the elements a selector finds, in page pixels.
RECTS = """[...document.querySelectorAll(%r)].filter((e) => e.offsetParent !== null).map((e) => {
  const r = e.getBoundingClientRect();
  return {x: r.left, y: r.top, w: r.width, h: r.height, text: e.textContent, clipped: e.scrollWidth > e.clientWidth + 1};
})"""

# Pixels of the map's canvas that nothing was drawn on.
UNPAINTED = """(() => {
  const c = document.getElementById('map');
  const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let blank = 0;
  for (let k = 3; k < pixels.length; k += 4) if (pixels[k] === 0) blank++;
  return blank;
})()"""


class Shapes:
    """The checks of the four shapes; `checks` is map_browser_test's Checks."""

    def __init__(self, checks, check, failure):
        self.checks = checks
        self.check = check
        self.failure = failure
        self.pages = {name: checks.page(paths, name + ".html") for name, paths in make_reports(checks.work).items()}

    @property
    def browser(self):
        return self.checks.browser

    def js(self, expression):
        return self.checks.js(expression)

    def rects(self, selector):
        return self.js(RECTS % selector)

    # ---- every screen ---------------------------------------------------------
    def fits_the_screen(self, name, width, height):
        """Nothing wider than the screen, no two column titles over each
        other or cut, targets a finger can hit, a breadcrumb of at most two
        lines; on a phone the map above the list with 40 % of the screen."""
        where = "%s at %dx%d" % (name, width, height)
        self.check(self.js("document.documentElement.scrollWidth") <= width, "%s: wider than the screen" % where)
        titles = self.rects("#listhead span")
        for a, b in zip(titles, titles[1:]):
            self.check(a["x"] + a["w"] <= b["x"] + 0.5, "%s: column titles overlap: %s" % (where, [a, b]))
        self.check(not any(t["clipped"] for t in titles), "%s: a column title is cut: %s" % (where, titles))
        numbers = self.rects("#spacer .row .num")
        self.check(not any(n["clipped"] for n in numbers), "%s: a number is cut: %s" % (where, [n for n in numbers if n["clipped"]]))
        names = self.rects("#spacer .row .name")
        self.check(all(n["w"] >= 0.38 * width or n["w"] >= 96 for n in names[:1]), "%s: names get %s" % (where, names[:1]))
        for target in self.rects("#crumbs button, #copy, #listbar button, #listbar label, #spacer .row, #results button"):
            self.check(target["h"] >= 24 and target["w"] >= 24, "%s: a target smaller than 24 px: %s" % (where, target))
        tops = {round(c["y"]) for c in self.rects("#crumbs .crumb")}
        self.check(len(tops) <= 2, "%s: the breadcrumb takes %d lines" % (where, len(tops)))
        canvas = self.rects("#map")[0]
        self.check(canvas["y"] >= 0 and canvas["y"] + canvas["h"] <= height + 0.5, "%s: the map is off the screen: %s" % (where, canvas))
        if width < 700:
            aside = self.rects("aside")[0]
            self.check(aside["y"] >= canvas["y"] + canvas["h"] - 0.5 and aside["w"] >= width - 1,
                       "%s: the list is not below the map across the screen: %s" % (where, aside))
            self.check(canvas["w"] * canvas["h"] >= 0.4 * width * height, "%s: the map has %s" % (where, canvas))

    def screens(self):
        """Each page at each size: pictures, and every screen fits."""
        for width, height in SCREENS:
            self.browser.set_viewport(width, height)
            for name, page in self.pages.items():
                self.checks.open(page)
                if name == "deep":
                    self.open_chain()
                self.fits_the_screen(name, width, height)
                self.checks.shot("%s-%dx%d.png" % (name, width, height))
        self.browser.set_viewport(1400, 900)

    # ---- shapes ---------------------------------------------------------------
    def open_chain(self):
        """The deep report's base holds one chain: one tile, opened at its end."""
        tiles = self.checks.layout()
        self.check(len(tiles) == 1 and tiles[0]["opens"] == DEEP_LEVELS - 1, "the chain's tiles: %s" % tiles)
        self.check(tiles[0]["label"].startswith("level1/level2/"), "the chain's label: %s" % tiles[0]["label"])
        self.browser.click(*self.checks.point_in(1))
        self.checks.wait_current(DEEP_LEVELS - 1)

    def deep_breadcrumb(self):
        """10,004 levels: two lines of breadcrumb, the map most of the
        screen, and every level left out one press away."""
        self.checks.open(self.pages["deep"])
        self.open_chain()
        tops = {round(c["y"]) for c in self.rects("#crumbs .crumb")}
        self.check(len(tops) <= 2, "the breadcrumb takes %d lines" % len(tops))
        self.check(self.js("dirgaugeMap.canvasSize().h") >= 0.6 * 900, "the map gets %s" % self.js("dirgaugeMap.canvasSize()"))
        crumbs = self.js("[...document.querySelectorAll('#crumbs button')].map((b) => b.textContent)")
        self.check(crumbs[0] == "/srv/deep" and crumbs[-1] == "level%d" % (DEEP_LEVELS - 1) and "\u2026" in crumbs,
                   "breadcrumb %s" % crumbs)
        self.check(self.js("document.title").startswith("level%d " % (DEEP_LEVELS - 1)), "title %s" % self.js("document.title"))
        self.js("document.getElementById('crumbs-more').click()")
        listed = self.js("[...document.querySelectorAll('#crumbmenu button')].map((b) => b.textContent)")
        self.check(len(listed) + len(crumbs) - 1 == DEEP_LEVELS and listed[0] == "level1", "the levels left out: %d" % len(listed))
        self.js("[...document.querySelectorAll('#crumbmenu button')].find((b) => b.textContent === 'level5000').click()")
        self.checks.wait_current(5000)
        self.check(self.js("document.getElementById('crumbmenu').hidden"), "the list of levels stays open")
        tops = {round(c["y"]) for c in self.rects("#crumbs .crumb")}
        self.check(len(tops) <= 2, "at level 5000 the breadcrumb takes %d lines" % len(tops))

    def wide_directory(self):
        """30,000 subdirectories: those below a pixel are one tile that
        says how many, and not a pixel of the map is left blank."""
        self.checks.open(self.pages["wide"])
        smaller = [t for t in self.checks.layout() if t["kind"] == "rest"]
        self.check(len(smaller) == 1 and smaller[0]["folded"] > 0, "the smaller directories: %s" % smaller)
        directories = [t for t in self.checks.layout() if t["kind"] == "dir"]
        self.check(len(directories) + smaller[0]["folded"] == WIDE, "tiles and folded: %d, %s" % (len(directories), smaller))
        blank = self.js(UNPAINTED)
        self.check(blank == 0, "%d pixels of the map are blank" % blank)
        if smaller[0].get("label"):
            self.check(smaller[0]["label"] == "%d smaller" % smaller[0]["folded"], "label %s" % smaller[0]["label"])

    def hues_kept(self):
        """A directory has the hue it had one level up when one zooms into
        its parent (only the lightness of its level changes): lib\\python3,
        not lib's largest, is of lib's branch at the base and keeps its hue
        inside lib."""
        self.checks.open(self.pages["usr"])
        lib, python = self.checks.node_named("lib"), self.checks.node_named("lib\\python3")
        nested = [t for t in self.js("dirgaugeMap.tiles()") if t["node"] == python and t["kind"] == "dir"]
        self.check(nested and nested[0]["level"] == 1, "lib\\python3 at the base: %s" % nested)
        self.checks.open(self.pages["usr"], "#/lib")
        self.checks.wait_current(lib)
        zoomed = [t for t in self.checks.layout() if t["node"] == python][0]
        before, after = hue(rgb(nested[0]["colour"])), hue(rgb(zoomed["colour"]))
        self.check(abs((before - after + 180) % 360 - 180) < 3, "its hue was %.1f, zoomed in %.1f" % (before, after))

    def labels_read(self):
        """Every label on every page: 4.5:1 or better against its tile."""
        for name in ("usr", "growth", "wide"):
            self.checks.open(self.pages[name])
            labels = [t for t in self.js("dirgaugeMap.tiles()") if t.get("ink")]
            self.check(len(labels) > 3, "%s: labels %s" % (name, labels))
            worst = min(contrast(rgb(label["colour"]), rgb(label["ink"])) for label in labels)
            self.check(worst >= 4.5, "%s: a label at %.2f:1" % (name, worst))

    def growth_colours(self):
        """The tile of the largest change the most saturated; a tiny change
        neutral; own files by their own change; the list in the same
        colours; the largest changes anywhere, each once; a gone
        directory's size now empty."""
        self.checks.open(self.pages["growth"])
        tiles = {self.js("dirgaugeMap.path(%d)" % t["node"]).split("\\")[-1] if t["node"] else "(files)": t
                 for t in self.checks.layout()}
        # The largest change in view is var\log\huge's, 300 MB, drawn inside
        # var (290 MB net); home shrank by 250 MB.
        drawn = self.js("dirgaugeMap.tiles()")
        strongest = max(drawn, key=lambda t: chroma(rgb(t["colour"])))
        huge = self.checks.node_named("var\\log\\huge")
        self.check(strongest["node"] == huge and strongest["kind"] == "dir" and strongest["strength"] == 1,
                   "the strongest: %s, not huge (%d)" % (strongest, huge))
        self.check(tiles["var"]["tone"] == "grown" and 0.95 < tiles["var"]["strength"] < 1, "var: %s" % tiles["var"])
        self.check(tiles["home"]["tone"] == "shrunk" and 0.9 < tiles["home"]["strength"] < 1, "home: %s" % tiles["home"])
        alice = [t for t in drawn if t["node"] == self.checks.node_named("home\\alice") and t["kind"] == "dir"][0]
        self.check(alice["tone"] == "grown" and chroma(rgb(alice["colour"])) == 0, "home\\alice, +8 B: %s" % alice)
        self.check(tiles["srv"]["tone"] == "new" and 0 < tiles["srv"]["strength"] < 1, "new srv: %s" % tiles["srv"])
        legend = self.js("document.getElementById('legend').textContent")
        self.check("286.1 MiB" in legend and "grown" in legend and "shrunk" in legend, "legend %s" % legend)
        swatches = self.js("""[...document.querySelectorAll('#spacer .row')].map((r) =>
                           [r.querySelector('.name').textContent, r.querySelector('.swatch').style.backgroundColor])""")
        self.check(len(swatches) >= 5, "rows %s" % swatches)
        for row_name, colour in swatches:
            tile = tiles.get(row_name.split(" (")[0].split("/")[0])
            if tile:
                self.check(rgb(colour) == rgb(tile["colour"]), "row %s is %s, its tile %s" % (row_name, colour, tile["colour"]))
        # Into var\log: its own files shrank by 20 MB beside the new 286 MiB.
        self.checks.open(self.pages["growth"], "#/var/log")
        files = [t for t in self.checks.layout() if t["kind"] == "files"][0]
        self.check(files["tone"] == "shrunk" and files["strength"] > 0, "var\\log's own files: %s" % files)
        # The largest changes anywhere: the new 286 MiB first, each change
        # once (var's net growth is no row of its own).
        self.js("document.getElementById('show-changes').click()")
        names = [r["cells"][0] for r in self.checks.rows()]
        self.check(names[:3] == ["var\\log\\huge (new)", "home\\bob\\old-project (gone)", "srv (new)"]
                   and not any(n.startswith("var (") for n in names), "largest changes %s" % names)
        # A row opens where the change is, with its row chosen.
        self.js("document.querySelectorAll('#spacer .row')[0].click()")
        self.checks.wait_current(self.checks.node_named("var\\log"))
        self.check(self.js("dirgaugeMap.listing()") == "directory", "still the largest changes")
        selected = self.js("document.querySelector('#spacer .row.selected .name').textContent")
        self.check(selected == "huge (new)", "row chosen: %s" % selected)
        # Changed only: journal, which stayed the same, goes.
        names = [r["cells"][0] for r in self.checks.rows()]
        self.js("document.getElementById('changed-only').click()")
        fewer = [r["cells"][0] for r in self.checks.rows()]
        self.check("journal" in names and "journal" not in fewer and "huge (new)" in fewer, "changed only: %s, %s" % (names, fewer))
        self.js("document.getElementById('changed-only').click()")
        # A gone directory: nothing now, its old size before.
        self.checks.open(self.pages["growth"], "#/home/bob")
        gone = [r["by"] for r in self.checks.rows() if r["cells"][0] == "old-project (gone)"]
        self.check(gone and gone[0].get("bytes now", "") == "" and gone[0].get("before") == "238.4 MiB" and gone[0].get("now", "") == "",
                   "gone row %s" % gone)
