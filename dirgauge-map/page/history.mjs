// The history of many reports, read from the history page's data: the tree
// of the newest report (what the map shows), the change over the whole
// period (first report to last) in the form the growth view reads, and each
// directory's bytes in every report.
import { exactAt, nameStarts, unpackColumn } from './columns.mjs';
import { daysBetween, kAbsent, presenceNote, replaySeries, reportLabels } from './history_series.mjs';
import { exactMinus, isNegative, isPositive } from './numbers.mjs';
import { treeOf } from './tree.mjs';

export function readHistory(data) {
  const series = replaySeries(data);
  const last = series.reports - 1;
  const count = series.count;
  const unionNames = data.names;
  const unionAt = nameStarts(unionNames, count);
  const unionName = (u) => unionNames.slice(unionAt[u], unionAt[u + 1] - 1);

  // The newest report's directories, in the history's order (parents
  // before their children): tree index to history index and back.
  const unionOf = [];
  const indexOf = new Int32Array(count).fill(-1);
  for (let u = 0; u < count; u++) if (series.total(last, u) !== kAbsent) { indexOf[u] = unionOf.length; unionOf.push(u); }
  const n = unionOf.length;
  const back = new Float64Array(n), bytes = new Float64Array(n), rel = new Float64Array(n), abs = new Float64Array(n);
  const exact = new Map();
  const unionRel = unpackColumn(data.rel, count, true).values, unionAbs = unpackColumn(data.abs, count, true).values;
  const relText = {}, absText = {};
  const names = [];
  for (let i = 0; i < n; i++) {
    const u = unionOf[i];
    back[i] = i === 0 ? 0 : i - indexOf[series.parent[u]];
    const b = series.exactTotal(last, u);
    bytes[i] = Number(b);
    if (typeof b === 'bigint') exact.set(i, b);
    rel[i] = unionRel[u];
    abs[i] = unionAbs[u];
    if (u in data.relText) relText[i] = data.relText[u];
    if (u in data.absText) absText[i] = data.absText[u];
    names.push(unionName(u), '\n');
  }
  const tree = treeOf({
    count: n, back, bytesColumn: { values: bytes, exact }, rel, abs, relText, absText, names: names.join(''), report: data.report,
  });

  const labels = reportLabels(data.reports);
  const noteOf = (u) => presenceNote(series.seriesOf(u), (k) => labels[k].long);
  const days = daysBetween(data.reports);
  const growth = periodGrowth({ data, series, tree, unionOf, indexOf, unionName, noteOf });
  return {
    tree, growth, series, labels, days,
    reports: data.reports,
    // The bytes in every report of what a row or tile stands for:
    // {node, kind} with kind 'dir', 'files' (its own files) or 'gone'.
    seriesOfKey(key) {
      if (!key) return null;
      if (key.kind === 'dir') return series.seriesOf(unionOf[key.node]);
      if (key.kind === 'files') return series.ownSeriesOf(unionOf[key.node]);
      if (key.kind === 'gone') return series.seriesOf(growth.goneUnion[key.node]);
      return null;
    },
    // The history's index of a row's or tile's directory.
    unionOfKey: (key) => (key.kind === 'gone' ? growth.goneUnion[key.node] : unionOf[key.node]),
    noteOfKey(key) {
      if (!key) return '';
      if (key.kind === 'dir') return noteOf(unionOf[key.node]);
      if (key.kind === 'gone') return noteOf(growth.goneUnion[key.node]);
      return '';
    },
  };
}

// The change from the first report to the last, as readGrowth gives two
// reports': "before" is the first report; a directory gone is one of the
// history the newest report does not hold, under one it holds.
function periodGrowth({ data, series, tree, unionOf, indexOf, unionName, noteOf }) {
  const n = tree.count;
  const before = new Float64Array(n);
  for (let i = 0; i < n; i++) before[i] = series.total(0, unionOf[i]);
  const exactBefore = (i) => series.exactTotal(0, unionOf[i]);
  const isNew = (i) => before[i] === kAbsent;
  const change = (i) => (isNew(i) ? tree.bytes[i] : tree.bytes[i] - before[i]);
  const exactChange = (i) => (isNew(i) ? tree.exactBytes(i) : exactMinus(tree.exactBytes(i), exactBefore(i)));
  const state = (i) => {
    if (isNew(i)) return 'new';
    const c = exactChange(i);
    return isPositive(c) ? 'grown' : isNegative(c) ? 'shrunk' : 'same';
  };
  const firstOwn = (i) => series.exactOwn(0, unionOf[i]);
  const exactOwnChange = (i) => (isNew(i) ? tree.exactOwn(i) : exactMinus(tree.exactOwn(i), firstOwn(i)));

  // The gone: each directory the newest report does not hold whose parent
  // it holds, with its bytes in the first report (0 where that has none).
  const goneUnion = [], goneParent = [], goneBytesList = [];
  for (let u = 1; u < series.count; u++) {
    if (indexOf[u] >= 0 || indexOf[series.parent[u]] < 0) continue;
    goneUnion.push(u);
    goneParent.push(indexOf[series.parent[u]]);
    goneBytesList.push(Math.max(0, series.total(0, u)));
  }
  const goneOfUnion = new Map(goneUnion.map((u, k) => [u, k]));
  const goneBytes = Float64Array.from(goneBytesList);
  const exactGoneBytes = (k) => { const v = series.exactTotal(0, goneUnion[k]); return v === kAbsent ? 0 : v; };
  const goneOf = new Map();
  goneParent.forEach((p, k) => { if (!goneOf.has(p)) goneOf.set(p, []); goneOf.get(p).push(k); });

  const largestChanges = readPeriodChanges(data.changes, indexOf, goneOfUnion);
  const note = (u) => { const text = noteOf(u); return text ? ' (' + text + ')' : ''; };
  return {
    before, isNew, change, exactChange, state, exactBefore,
    ownChange: (i) => Number(exactOwnChange(i)),
    exactOwnChange,
    largestChanges,
    goneCount: goneUnion.length,
    goneUnion, goneBytes, exactGoneBytes, goneParent,
    goneName: (k) => unionName(goneUnion[k]),
    goneIn: (i) => goneOf.get(i) || [],
    // What the names of rows say of a directory not in every report.
    dirNote: (i) => note(unionOf[i]),
    goneNote: (k) => note(goneUnion[k]) || ' (gone)',
    counts() {
      const counted = { grown: 0, shrunk: 0, same: 0, new: 0, gone: goneUnion.length };
      for (let i = 1; i < n; i++) counted[state(i)]++;
      return counted;
    },
  };
}

const kKinds = ['files', 'new', 'gone'];

// The program's largest changes over the period (the history's indices),
// as rows of the newest tree (files, new) and of the gone (gone).
function readPeriodChanges(changes, indexOf, goneOfUnion) {
  const at = unpackColumn(changes.at, changes.n).values;
  const kind = unpackColumn(changes.kind, changes.n).values;
  const beforeColumn = unpackColumn(changes.before, changes.n, true);
  const afterColumn = unpackColumn(changes.after, changes.n, true);
  const rows = [];
  for (let k = 0; k < changes.n; k++) {
    const where = kind[k] === 2 ? goneOfUnion.get(at[k]) : indexOf[at[k]];
    if (where === undefined || where < 0) continue;
    const exactChange = exactMinus(exactAt(afterColumn, k), exactAt(beforeColumn, k));
    rows.push({ kind: kKinds[kind[k]], at: where, exactChange, change: Number(exactChange) });
  }
  return {
    count: rows.length,
    kind: (k) => rows[k].kind,
    at: (k) => rows[k].at,
    change: (k) => rows[k].change,
    exactChange: (k) => rows[k].exactChange,
  };
}
