// What changed between two reports, read from the growth page's data: for
// each directory of the newer tree its bytes before (-1: new), the
// directories gone from it, each under the newer directory it was in, and
// the largest changes anywhere as the program lists them (each change
// once, at the directory that holds it).
import { exactAt, nameStarts, unpackColumn } from './columns.mjs';
import { canonical, exactMinus, isNegative, isPositive } from './numbers.mjs';

export function readGrowth(data, tree) {
  const beforeColumn = unpackColumn(data.before, tree.count, true);
  const before = beforeColumn.values;
  const gone = data.gone;
  const goneBytesColumn = unpackColumn(gone.bytes, gone.n, true);
  const goneParent = unpackColumn(gone.parent, gone.n).values;
  const goneAt = nameStarts(gone.names, gone.n);
  const goneOf = new Map();
  goneParent.forEach((p, k) => { if (!goneOf.has(p)) goneOf.set(p, []); goneOf.get(p).push(k); });
  const isNew = (i) => before[i] < 0;
  // The change as a double, for sorting and colours, and exactly.
  const change = (i) => (isNew(i) ? tree.bytes[i] : tree.bytes[i] - before[i]);
  const exactChange = (i) => (isNew(i) ? tree.exactBytes(i) : exactMinus(tree.exactBytes(i), exactAt(beforeColumn, i)));
  // 'new', 'grown', 'shrunk' or 'same', by the exact change.
  const state = (i) => {
    if (isNew(i)) return 'new';
    const c = exactChange(i);
    return isPositive(c) ? 'grown' : isNegative(c) ? 'shrunk' : 'same';
  };
  const largest = readLargestChanges(data.changes, tree.count);
  return {
    before, isNew, change, exactChange, state,
    // The change of a directory's own files (a new directory's are all new).
    ownChange: (i) => (isNew(i) ? tree.own[i] : largest.ownChange[i]),
    exactOwnChange: (i) => (isNew(i) ? tree.exactOwn(i) : largest.exactOwnChange(i)),
    // The rows: kind ('files', 'new' or 'gone'), where (the directory; for
    // a gone one its place among the gone), and the exact change.
    largestChanges: largest.rows,
    exactBefore: (i) => exactAt(beforeColumn, i),
    olderTotal: canonical(BigInt(data.older.total)),
    goneCount: gone.n,
    goneBytes: goneBytesColumn.values,
    exactGoneBytes: (k) => exactAt(goneBytesColumn, k),
    goneParent,
    goneName: (k) => gone.names.slice(goneAt[k], goneAt[k + 1] - 1),
    goneIn: (i) => goneOf.get(i) || [],
    // What the names of rows say of a new or a gone directory.
    dirNote: (i) => (isNew(i) ? ' (new)' : ''),
    goneNote: () => ' (gone)',
    // How many directories below the base grew, shrank, stayed the same or
    // are new, and how many are listed as gone.
    counts() {
      const counted = { grown: 0, shrunk: 0, same: 0, new: 0, gone: gone.n };
      for (let i = 1; i < tree.count; i++) counted[state(i)]++;
      return counted;
    },
  };
}

const kKinds = ['files', 'new', 'gone'];

function readLargestChanges(changes, count) {
  const kind = unpackColumn(changes.kind, changes.n).values;
  const at = unpackColumn(changes.at, changes.n).values;
  const changeColumn = unpackColumn(changes.change, changes.n, true);
  const ownChange = new Float64Array(count);
  const exactOwn = new Map();
  for (let k = 0; k < changes.n; k++) {
    if (kind[k] !== 0) continue;
    ownChange[at[k]] = changeColumn.values[k];
    const big = changeColumn.exact.get(k);
    if (big !== undefined) exactOwn.set(at[k], big);
  }
  return {
    ownChange,
    exactOwnChange: (i) => exactOwn.get(i) ?? ownChange[i],
    rows: {
      count: changes.n,
      kind: (k) => kKinds[kind[k]],
      at: (k) => at[k],
      change: (k) => changeColumn.values[k],
      exactChange: (k) => exactAt(changeColumn, k),
    },
  };
}
