"""The bench's figures as two SVG pictures, written without any library.

- NAME-tools.svg: the median time of every command on every tree, one panel
  per tree, bars scaled to the slowest command of that tree.
- NAME-cpus.svg: time against the CPUs allowed, one panel per tree that was
  measured pinned: dirgauge, the two floors and gdu.
"""
import math
from xml.sax.saxutils import escape

WIDTH = 760
FONT = 'font-family="sans-serif" font-size="11"'
SERIES = [("dg", "dirgauge", "#1f77b4"), ("fw", "walk floor", "#7f7f7f"),
          ("fr", "floor + report", "#2ca02c"), ("gdu", "gdu", "#ff7f0e")]


def _bar_colour(key):
    if key.startswith("dirgauge"):
        return "#1f77b4"
    if key.startswith("fr"):
        return "#2ca02c"
    if key.startswith("fw"):
        return "#7f7f7f"
    return "#ff7f0e"


def _text(x, y, text, anchor="start", extra=""):
    return f'<text x="{x:.1f}" y="{y:.1f}" text-anchor="{anchor}" {FONT} {extra}>{escape(text)}</text>'


def _svg(height, body):
    return "\n".join([f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height:.0f}" '
                      f'viewBox="0 0 {WIDTH} {height:.0f}">',
                      f'<rect width="{WIDTH}" height="{height:.0f}" fill="white"/>', *body, "</svg>", ""])


def tools_svg(results):
    """Horizontal bars: seconds per command, one panel per tree."""
    label_w, row_h, bar_w = 190, 15, WIDTH - 190 - 80
    body = [_text(10, 18, "Median time per command (s), warm cache, all allowed CPUs",
                  extra='font-weight="bold"')]
    y = 34
    for name, result in results.items():
        rows = [(key, r["command"], r["median"]) for key, r in result["timing"].items()]
        slowest = max(t for _, _, t in rows) or 1
        body.append(_text(10, y + 10, name, extra='font-weight="bold"'))
        y += 16
        for key, label, seconds in rows:
            length = max(1.0, bar_w * seconds / slowest)
            body.append(_text(label_w - 6, y + 11, label, "end"))
            body.append(f'<rect x="{label_w}" y="{y + 2}" width="{length:.1f}" height="{row_h - 4}" '
                        f'fill="{_bar_colour(key)}"/>')
            body.append(_text(label_w + length + 4, y + 11, f"{seconds:.3f}"))
            y += row_h
        y += 10
    return _svg(y + 6, body)


def _panel(x0, y0, w, h, name, result):
    """One tree's seconds against CPUs; the x axis is log2 of the CPUs."""
    steps = result["steps"]
    scaling = result["scaling"]
    lines = []
    for prefix, label, colour in SERIES:
        points = [(n, scaling[f"{prefix}@{n}"]["median"]) for n in steps if f"{prefix}@{n}" in scaling]
        if points:
            lines.append((label, colour, points))
    top = max(t for _, _, pts in lines for _, t in pts) * 1.1 or 1
    span = math.log2(max(steps)) or 1

    def at(n, t):
        return x0 + w * math.log2(n) / span, y0 + h - h * t / top

    body = [_text(x0, y0 - 6, name, extra='font-weight="bold"'),
            f'<rect x="{x0}" y="{y0}" width="{w}" height="{h}" fill="none" stroke="#ccc"/>',
            _text(x0 - 4, y0 + 8, f"{top:.2f} s", "end"), _text(x0 - 4, y0 + h, "0", "end")]
    for n in steps:
        x, _ = at(n, 0)
        body.append(_text(x, y0 + h + 13, str(n), "middle"))
    for _, colour, points in lines:
        coords = " ".join(f"{x:.1f},{y:.1f}" for x, y in (at(n, t) for n, t in points))
        body.append(f'<polyline points="{coords}" fill="none" stroke="{colour}" stroke-width="2"/>')
        body += [f'<circle cx="{x:.1f}" cy="{y:.1f}" r="2.5" fill="{colour}"/>'
                 for x, y in (at(n, t) for n, t in points)]
    return body


def cpus_svg(results):
    """Seconds against CPUs, a grid of two panels a row."""
    scaled = [(name, r) for name, r in results.items() if "scaling" in r]
    panel_w, panel_h, left, gap = 300, 150, 60, 50
    body = [_text(10, 18, "Median time (s) against CPUs (taskset, first N allowed CPUs)",
                  extra='font-weight="bold"')]
    x = 10
    for _, label, colour in SERIES:
        body.append(f'<rect x="{x}" y="28" width="12" height="10" fill="{colour}"/>')
        body.append(_text(x + 16, 37, label))
        x += 130
    for i, (name, result) in enumerate(scaled):
        col, row = i % 2, i // 2
        x0 = left + col * (panel_w + left + gap // 2)
        y0 = 70 + row * (panel_h + gap)
        body += _panel(x0, y0, panel_w, panel_h, name, result)
    rows = (len(scaled) + 1) // 2
    return _svg(70 + rows * (panel_h + gap), body)


def write_plots(results, out_dir, name):
    """Writes both pictures; returns (title, file name) for the Markdown."""
    pictures = [("Time per tool per tree", f"{name}-tools.svg", tools_svg(results))]
    if any("scaling" in r for r in results.values()):
        pictures.append(("Time against CPUs", f"{name}-cpus.svg", cpus_svg(results)))
    for _, file_name, svg in pictures:
        (out_dir / file_name).write_text(svg)
    return [(title, file_name) for title, file_name, _ in pictures]
