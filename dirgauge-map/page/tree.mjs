// The tree of one report as the program sends it: in report order (parents
// before their children), each directory's parent as its distance back (0
// for the base), its total bytes, its shares and its name.
import { exactAt, kExactLimit, nameStarts, unpackColumn } from './columns.mjs';
import { canonical, shareText } from './numbers.mjs';

export function readTree(data) {
  const count = data.n;
  return treeOf({
    count, back: unpackColumn(data.parent, count).values, bytesColumn: unpackColumn(data.bytes, count, true),
    rel: unpackColumn(data.rel, count, true).values, abs: unpackColumn(data.abs, count, true).values,
    relText: data.relText, absText: data.absText, names: data.names, report: data.report,
  });
}

// The tree from its columns unpacked: `back` (each parent's distance back),
// `bytesColumn` (as unpackColumn gives it), the shares in hundredths and
// those kept as text (index to text), the names each ended by a line feed,
// and the report's facts.
export function treeOf({ count, back, bytesColumn, rel, abs, relText, absText, names, report }) {
  const bytes = bytesColumn.values;
  const parent = new Int32Array(count);
  const firstChild = new Int32Array(count).fill(-1);
  const nextSibling = new Int32Array(count).fill(-1);
  const lastChild = new Int32Array(count).fill(-1);
  // The bytes of a directory's own files: its total less its
  // subdirectories', never below 0 on the way (as the program computes
  // them).
  const own = bytes.slice();
  let negative = count > 0 && bytes[0] < 0;
  for (let i = 0; i < count; i++) {
    const up = back[i] === 0 ? -1 : (i - back[i]) | 0;  // an integer index, not a double
    parent[i] = up;
    if (up < 0) continue;
    if (lastChild[up] < 0) firstChild[up] = i; else nextSibling[lastChild[up]] = i;
    lastChild[up] = i;
    const b = bytes[i];
    if (b < 0) negative = true;
    const left = own[up] - b;
    own[up] = left > 0 ? left : 0;
  }
  const ownExact = bytesColumn.exact.size > 0 || negative ? exactOwnBytes(bytesColumn, parent, firstChild, nextSibling, own) : new Map();

  const nameAt = nameStarts(names, count);
  const nameOf = (i) => names.slice(nameAt[i], nameAt[i + 1] - 1);

  // Children largest first, ties in report order; each list made once.
  const sorted = new Map();
  function children(i) {
    let list = sorted.get(i);
    if (list) return list;
    list = [];
    for (let c = firstChild[i]; c >= 0; c = nextSibling[c]) list.push(c);
    list = largestFirst(list, bytes);
    sorted.set(i, list);
    return list;
  }

  // Depths, for the search, made at its first use.
  let depth = null;
  function depths() {
    if (depth === null) {
      depth = new Int32Array(count);
      for (let i = 1; i < count; i++) depth[i] = depth[parent[i]] + 1;
    }
    return depth;
  }

  function namesTo(i) {
    const parts = [];
    for (let at = i; at >= 0; at = parent[at]) parts.push(nameOf(at));
    return parts.reverse();
  }
  const pathOf = (i) => namesTo(i).join('\\');

  // The path in the form of the host the report was made on, for a person
  // to paste into a shell: the base as printed, then each name joined by
  // the host's separator (the program's rule: "/" after a base that begins
  // with "/", else "\\"), which a base ending in one does not get twice.
  const separator = report && report.hostSeparator === '/' ? '/' : '\\';
  function hostPathOf(i) {
    const [base, ...below] = namesTo(i);
    if (below.length === 0) return base;
    return (base.endsWith(separator) ? base.slice(0, -1) : base) + separator + below.join(separator);
  }

  // In a report cut short, the lines after the cut are missing: the last
  // directory read and those above it hold bytes the report does not show
  // (their own files and the directories that were still to come, which
  // cannot be told apart).
  const cutAbove = new Set();
  if (report && report.complete === false) for (let at = count - 1; at >= 0; at = parent[at]) cutAbove.add(at);

  return {
    count, parent, depths, firstChild, nextSibling, names, nameAt, nameOf, children, pathOf, hostPathOf,
    // Whether the bytes of `i` less its subdirectories' are partly not in
    // the report (it is cut short within `i`).
    isCut: (i) => cutAbove.has(i),
    // As doubles, for sorting and layout; exact where a person reads them.
    bytes, own,
    exactBytes: (i) => exactAt(bytesColumn, i),
    exactOwn: (i) => ownExact.get(i) ?? (firstChild[i] < 0 ? exactAt(bytesColumn, i) : own[i]),
    relText: (i) => shareText(rel[i], relText[i]),
    absText: (i) => shareText(abs[i], absText[i]),
    // The shares in hundredths, and the shares kept as text (index to text).
    relHundredths: rel, absHundredths: abs, relTexts: relText, absTexts: absText,
  };
}

// `list` (in report order) by `bytes`, largest first, ties in report order.
// A long list is sorted as numbers alone, which the engines do several
// times faster than with a comparison function: each child's bytes and its
// place in the list as one number, exact while they fit in 53 bits (below
// 2^53 / 300,000 bytes, some 30 GB, for a directory of 300,000).
export function largestFirst(list, bytes) {
  const n = list.length;
  let most = 0, negative = false;
  for (const c of list) { if (bytes[c] > most) most = bytes[c]; if (bytes[c] < 0) negative = true; }
  if (n < 512 || negative || most * n + n >= kExactLimit) return list.sort((a, b) => bytes[b] - bytes[a] || a - b);
  const keys = new Float64Array(n);
  for (let k = 0; k < n; k++) keys[k] = -(bytes[list[k]] * n + (n - 1 - k));
  keys.sort();
  const order = new Array(n);
  for (let r = 0; r < n; r++) order[r] = list[n - 1 - (-keys[r] % n)];
  return order;
}

// Where a double may have rounded an own size (a total of 2^53 or more, or
// a negative one, which makes the difference grow), the directory's own
// bytes again, exactly: index to BigInt for those of 2^53 or more; `own`
// is mended in place. (With totals all below 2^53 and none negative, each
// difference only falls from its total, and every double is exact: this
// is not called.)
function exactOwnBytes(bytesColumn, parent, firstChild, nextSibling, own) {
  const ownExact = new Map();
  const bytes = bytesColumn.values;
  const doubtful = new Set();
  const large = (v) => !(v < kExactLimit && v > -kExactLimit);
  for (let i = 0; i < bytes.length; i++) {
    const up = parent[i];
    if (up >= 0 && (bytes[i] < 0 || large(bytes[i]) || large(bytes[up]))) doubtful.add(up);
  }
  for (const up of doubtful) {
    let left = BigInt(exactAt(bytesColumn, up));
    for (let c = firstChild[up]; c >= 0; c = nextSibling[c]) {
      const b = BigInt(exactAt(bytesColumn, c));
      left = left > b ? left - b : 0n;
    }
    const value = canonical(left);
    if (typeof value === 'bigint') ownExact.set(up, value);
    own[up] = Number(left);
  }
  return ownExact;
}
