// The rows of the list beside the map: the shown directory's
// subdirectories, its own files, and in the growth view the directories
// gone from it; largest first (in the growth view: largest change first).
// Each directory's rows are sorted once and kept, so that showing it
// again costs only the rows in view.
import { rgbText } from './colours.mjs';
import { exactMinus, groupedBytes, humanBytes, shareText, signedHuman } from './numbers.mjs';
import { kCutLabel } from './texts.mjs';

const kDir = 0, kFiles = 1, kCut = 2, kGone = 3;
const kKinds = ['dir', 'files', 'cut', 'gone'];
// No human size is wider: four digits, a decimal, the widest unit.
export const kWidestHuman = '1023.9 MiB';

export function createDirectoryRows({ tree, growth, texts, chains, scale, open, tell }) {
  const kept = new Map();

  // Own files change sign with the growth: they are a row of their own.
  const ownKind = (i) => (tree.isCut(i) ? kCut : kFiles);
  const sizeOf = (kind, node) => (kind === kDir ? tree.bytes[node] : kind === kGone ? growth.goneBytes[node] : tree.own[node]);
  const changeOf = (kind, node) => (kind === kDir ? growth.change(node) : kind === kGone ? -growth.goneBytes[node] : growth.ownChange(node));

  function rowsOf(i, changedOnly) {
    const key = changedOnly ? -1 - i : i;
    let rows = kept.get(key);
    if (rows) return rows;
    const children = tree.children(i);
    const gone = growth ? growth.goneIn(i) : [];
    const n = children.length + (tree.own[i] > 0 ? 1 : 0) + gone.length;
    let nodes = new Int32Array(n), kinds = new Uint8Array(n);
    let k = 0;
    const put = (kind, node) => { nodes[k] = node; kinds[k] = kind; k++; };
    if (!growth) {
      // The children come sorted: the own files go in before the first smaller one.
      const own = tree.own[i];
      let placed = !(own > 0);
      for (const c of children) {
        if (!placed && tree.bytes[c] < own) { put(ownKind(i), i); placed = true; }
        put(kDir, c);
      }
      if (!placed) put(ownKind(i), i);
    } else {
      for (const c of children) if (!changedOnly || growth.state(c) !== 'same') put(kDir, c);
      if (tree.own[i] > 0 && (!changedOnly || growth.ownChange(i) !== 0 || growth.isNew(i))) put(ownKind(i), i);
      for (const g of gone) put(kGone, g);
      const order = Array.from({ length: k }, (_, r) => r);
      const delta = order.map((r) => Math.abs(changeOf(kinds[r], nodes[r])));
      const size = order.map((r) => sizeOf(kinds[r], nodes[r]));
      order.sort((a, b) => delta[b] - delta[a] || size[b] - size[a] || a - b);
      nodes = Int32Array.from(order, (r) => nodes[r]);
      kinds = Uint8Array.from(order, (r) => kinds[r]);
    }
    rows = { nodes: nodes.subarray(0, k), kinds: kinds.subarray(0, k) };
    kept.set(key, rows);
    return rows;
  }

  // The widest text of each number column, from the largest values, not
  // from the texts of every row (digits are all of one width).
  function samples(rows) {
    let most = -1, least = -1, mostBytes = -Infinity, leastBytes = Infinity;
    let rel = 0, abs = 0, negative = false;
    const shareTexts = [];
    for (let r = 0; r < rows.nodes.length; r++) {
      const kind = rows.kinds[r], node = rows.nodes[r];
      if (kind === kGone) continue;
      const bytes = sizeOf(kind, node);
      if (bytes > mostBytes) { mostBytes = bytes; most = r; }
      if (bytes < leastBytes) { leastBytes = bytes; least = r; }
      if (kind !== kDir) continue;
      const a = tree.relHundredths[node], b = tree.absHundredths[node];
      rel = Math.max(rel, Math.abs(a));
      abs = Math.max(abs, Math.abs(b));
      if (a < 0 || b < 0 || Object.is(a, -0) || Object.is(b, -0)) negative = true;
      if (node in tree.relTexts) shareTexts.push(tree.relTexts[node]);
      if (node in tree.absTexts) shareTexts.push(tree.absTexts[node]);
    }
    const longest = (texts) => texts.reduce((a, b) => (b.length > a.length ? b : a), '');
    const exact = (r) => (r < 0 ? 0 : exactSize(rows.kinds[r], rows.nodes[r]));
    const bytes = longest([groupedBytes(exact(most)), groupedBytes(exact(least))]);
    if (growth) return [bytes, '+' + kWidestHuman, kWidestHuman, kWidestHuman];
    const share = (h) => longest([shareText(negative ? -h : h), ...shareTexts]) + ' %';
    return [bytes, kWidestHuman, share(rel), share(abs)];
  }

  function exactSize(kind, node) {
    return kind === kDir ? tree.exactBytes(node) : kind === kGone ? growth.exactGoneBytes(node) : tree.exactOwn(node);
  }
  function exactChange(kind, node) {
    return kind === kDir ? growth.exactChange(node) : kind === kGone ? -growth.exactGoneBytes(node) : growth.exactOwnChange(node);
  }

  function nameOf(kind, node) {
    if (kind === kFiles) return '(files directly here)';
    if (kind === kCut) return '(' + kCutLabel + ')';
    if (kind === kGone) return growth.goneName(node) + growth.goneNote(node);
    return chains.labelOf(node) + (growth ? growth.dirNote(node) : '');
  }

  function cellsOf(kind, node) {
    const size = exactSize(kind, node);
    if (growth) {
      const before = kind === kGone ? humanBytes(size) : kind === kDir && growth.isNew(node) ? '' :
        humanBytes(kind === kDir ? growth.exactBefore(node) : exactMinus(tree.exactOwn(node), growth.exactOwnChange(node)));
      return [kind === kGone ? '' : groupedBytes(size), signedHuman(exactChange(kind, node)), before, kind === kGone ? '' : humanBytes(size)];
    }
    return [groupedBytes(size), humanBytes(size), kind === kDir ? tree.relText(node) + ' %' : '', kind === kDir ? tree.absText(node) + ' %' : ''];
  }

  // The source of the list for directory `i`.
  return function rowsFor(i, changedOnly = false) {
    const rows = rowsOf(i, changedOnly);
    const count = rows.nodes.length;
    let barMost = 1;
    for (let r = 0; r < count; r++) {
      const v = growth ? Math.abs(changeOf(rows.kinds[r], rows.nodes[r])) : sizeOf(rows.kinds[r], rows.nodes[r]);
      if (v > barMost) barMost = v;
    }
    return {
      count,
      titles: growth ? ['directory', 'bytes now', 'change', 'before', 'now'] : ['directory', 'bytes', 'size', '%rel', '%abs'],
      changeColumn: growth ? 1 : -1,
      // Where room is short: in the growth view the exact bytes now go
      // first (the status line says them), then the size now.
      droppable: growth ? [0, 3] : [3, 2],
      samples: () => rows.samples || (rows.samples = samples(rows)),
      row(k) {
        const kind = rows.kinds[k], node = rows.nodes[k];
        const r = { name: nameOf(kind, node), cells: cellsOf(kind, node), className: kKinds[kind] };
        if (growth) {
          const painted = scale().paint(changeOf(kind, node), kind === kDir && growth.isNew(node), exactChange(kind, node));
          r.className += ' ' + (kind === kGone ? 'shrunk' : painted.tone);
          r.swatch = rgbText(painted.fill);
          r.bar = Math.abs(changeOf(kind, node)) / barMost;
        } else {
          r.bar = sizeOf(kind, node) / barMost;
        }
        return r;
      },
      describe: (k) => texts.rowText({ kind: kKinds[rows.kinds[k]], node: rows.nodes[k] }),
      activate(k) {
        const kind = rows.kinds[k], node = rows.nodes[k];
        const end = kind === kDir ? chains.endOf(node) : -1;
        if (kind === kDir && (end !== node || tree.firstChild[node] >= 0)) open(end);
        else tell(texts.rowText({ kind: kKinds[kind], node }));
      },
      key: (k) => ({ node: rows.nodes[k], kind: kKinds[rows.kinds[k]] }),
    };
  };
}
