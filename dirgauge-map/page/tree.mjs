// The tree of one report as the program sends it: in report order (parents
// before their children), each directory's parent as its distance back (0
// for the base), its total bytes, its shares and its name.
import { exactAt, kExactLimit, nameStarts, unpackColumn } from './columns.mjs';
import { canonical, shareText } from './numbers.mjs';

export function readTree(data) {
  const count = data.n;
  const back = unpackColumn(data.parent, count).values;
  const bytesColumn = unpackColumn(data.bytes, count, true);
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

  const rel = unpackColumn(data.rel, count, true).values;
  const abs = unpackColumn(data.abs, count, true).values;
  const names = data.names;
  const nameAt = nameStarts(names, count);
  const nameOf = (i) => names.slice(nameAt[i], nameAt[i + 1] - 1);

  // Children largest first, ties in report order; each list made once.
  const sorted = new Map();
  function children(i) {
    let list = sorted.get(i);
    if (list) return list;
    list = [];
    for (let c = firstChild[i]; c >= 0; c = nextSibling[c]) list.push(c);
    list.sort((a, b) => bytes[b] - bytes[a] || a - b);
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

  function pathOf(i) {
    const parts = [];
    for (let at = i; at >= 0; at = parent[at]) parts.push(nameOf(at));
    return parts.reverse().join('\\');
  }

  return {
    count, parent, depths, firstChild, nextSibling, names, nameAt, nameOf, children, pathOf,
    // As doubles, for sorting and layout; exact where a person reads them.
    bytes, own,
    exactBytes: (i) => exactAt(bytesColumn, i),
    exactOwn: (i) => ownExact.get(i) ?? (firstChild[i] < 0 ? exactAt(bytesColumn, i) : own[i]),
    relText: (i) => shareText(rel[i], data.relText[i]),
    absText: (i) => shareText(abs[i], data.absText[i]),
  };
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
