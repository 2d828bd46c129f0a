// Squarified treemaps (Bruls, Huizing and van Wijk): a pure function of the
// weights and a rectangle, so that it is tested without a browser.

// `items` ([{w: weight, ...}], largest first) fill the rectangle exactly;
// one {item, x, y, w, h} per item goes to `out`, rows laid along the
// shorter side, each row as long as keeps its rectangles nearest to square.
export function squarify(items, x, y, w, h, out) {
  let total = 0;
  for (const it of items) total += it.w;
  let start = 0;
  while (start < items.length && w > 0 && h > 0 && total > 0) {
    const scale = (w * h) / total;
    const side = Math.min(w, h);
    let rowSum = 0, best = Infinity, end = start;
    let rowMin = Infinity, rowMax = 0;
    while (end < items.length) {
      const a = items[end].w * scale;
      const sum = rowSum + a;
      const mn = Math.min(rowMin, a), mx = Math.max(rowMax, a);
      const worst = Math.max((side * side * mx) / (sum * sum), (sum * sum) / (side * side * mn));
      if (end > start && worst > best) break;
      best = worst; rowSum = sum; rowMin = mn; rowMax = mx; end++;
    }
    const thick = rowSum / side;
    let offset = 0;
    for (let k = start; k < end; k++) {
      const length = (items[k].w * scale) / thick;
      if (w >= h) out.push({ item: items[k], x: x, y: y + offset, w: thick, h: length });
      else out.push({ item: items[k], x: x + offset, y: y, w: length, h: thick });
      offset += length;
    }
    let rowWeight = 0;
    for (let k = start; k < end; k++) rowWeight += items[k].w;
    total -= rowWeight;
    if (w >= h) { x += thick; w -= thick; } else { y += thick; h -= thick; }
    start = end;
  }
}

// What a directory's rectangle of `area` pixels holds, largest first: its
// subdirectories of at least a pixel, its own files ('files'; 'cut' where
// the report is cut short within it, so that those bytes are partly not in
// it), and the subdirectories too small to draw folded into one ('rest',
// with how many of the children have tiles of their own, `shown`, and how
// many are folded, `folded`).
export function tileItems(tree, i, area) {
  const total = tree.bytes[i];
  const items = [];
  if (!(total > 0)) return items;
  const minWeight = total / area;
  const children = tree.children(i);
  let shown = 0, bytesShown = 0;
  for (const c of children) {
    if (tree.bytes[c] < minWeight) break;
    items.push({ node: c, kind: 'dir', w: tree.bytes[c] });
    bytesShown += tree.bytes[c];
    shown++;
  }
  const own = tree.own[i];
  if (own > 0) items.push({ node: i, kind: tree.isCut(i) ? 'cut' : 'files', w: own });
  const rest = total - bytesShown - own;
  if (rest > 0) items.push({ node: i, kind: 'rest', w: rest, shown, folded: children.length - shown });
  items.sort((a, b) => b.w - a.w);
  return items;
}
