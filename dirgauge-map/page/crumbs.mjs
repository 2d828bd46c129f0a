// The breadcrumb in at most a few lines: when the whole path does not fit,
// the first level and as many of the last as fit stay, with one item in
// between that stands for the levels left out (the page lists them when it
// is pressed). Pure: the widths come measured.

// How many lines items of these widths take, laid in order as flex-wrap
// lays them: each line holds items while they fit, `gap` between two.
export function linesTaken(widths, lineWidth, gap) {
  let lines = 0, used = 0;
  for (const w of widths) {
    if (lines > 0 && used + gap + w <= lineWidth) { used += gap + w; continue; }
    lines++;
    used = w;
  }
  return lines;
}

// Which crumbs to show: {head, tail}, the first `head` and the last `tail`
// of `widths`; head + tail is all of them when they fit in `maxLines`,
// else an item of `middleWidth` goes between the two. The last crumb is
// always shown (the caller caps each crumb at a line's width).
export function shortenCrumbs(widths, middleWidth, lineWidth, gap, maxLines = 2) {
  const n = widths.length;
  if (linesTaken(widths, lineWidth, gap) <= maxLines) return { head: n, tail: 0 };
  const head = 1;
  let tail = 1;
  while (head + tail < n &&
         linesTaken([...widths.slice(0, head), middleWidth, ...widths.slice(n - tail - 1)], lineWidth, gap) <= maxLines) tail++;
  return { head, tail };
}
