// Each directory's bytes in every report of a history, rebuilt from the
// history's data: the directories of all the reports as one tree (by
// depth), and per report the own bytes that changed since the report
// before ("steps") and the totals that are not their own bytes and their
// subdirectories' ("totals"). See the program's history page for the
// layout.
import { kExactLimit, unpackColumn } from './columns.mjs';
import { canonical } from './numbers.mjs';

// A directory a report does not hold.
export const kAbsent = -1;

// Each directory's parent (-1 for the base) from depths in tree order.
export function parentsFromDepths(depth) {
  const parent = new Int32Array(depth.length);
  const above = [];
  for (let i = 0; i < depth.length; i++) {
    above[depth[i]] = i;
    parent[i] = depth[i] === 0 ? -1 : above[depth[i] - 1];
  }
  return parent;
}

// The numbers of a packed column whose count is not given: one ends at each
// byte below 128.
function unpackAll(text) {
  const packed = atob(text);
  let n = 0;
  for (let p = 0; p < packed.length; p++) if (packed.charCodeAt(p) < 128) n++;
  return unpackColumn(text, n);
}

// A signed value, 2 x |v| + (v < 0), read as an unsigned number (a double,
// or a BigInt where the column kept it exactly).
function signedOf(raw) {
  if (typeof raw === 'bigint') return canonical((raw & 1n) === 1n ? -(raw >> 1n) : raw >> 1n);
  const m = Math.floor(raw / 2);
  return raw % 2 === 1 ? -m : m;
}

// Pairs of a column: how many directories are passed over, then a signed
// value; `visit(i, value)` for each, value exact (a number, or a BigInt of
// 2^53 or more).
function forEachPair(text, visit) {
  const column = unpackAll(text);
  const values = column.values;
  for (let p = 0, at = 0; p + 1 < values.length; p += 2) {
    at += values[p];
    const raw = column.exact.get(p + 1) ?? values[p + 1];
    visit(at, signedOf(raw));
    at++;
  }
}

// The series of a history:
//   reports, count, parent, firstChild, nextSibling    the tree of all of them
//   total(k, i)       directory i's bytes in report k as a double, or kAbsent
//   exactTotal(k, i)  the same exactly (a BigInt from 2^53 on)
//   exactOwn(k, i)    its own bytes (the total less the subdirectories')
//   seriesOf(i)       its totals in every report (kAbsent where absent)
//   ownSeriesOf(i)    its own bytes in every report
export function replaySeries(data) {
  const count = data.n;
  const reports = data.reports.length;
  const parent = parentsFromDepths(unpackColumn(data.depth, count).values);
  const firstChild = new Int32Array(count).fill(-1);
  const nextSibling = new Int32Array(count).fill(-1);
  const lastChild = new Int32Array(count).fill(-1);
  for (let i = 1; i < count; i++) {
    const up = parent[i];
    if (lastChild[up] < 0) firstChild[up] = i; else nextSibling[lastChild[up]] = i;
    lastChild[up] = i;
  }

  // The steps of each report as read, and the totals given apart.
  const steps = [];
  const given = [];
  for (let k = 0; k < reports; k++) {
    const at = [], value = [];
    forEachPair(data.steps[k], (i, v) => { at.push(i); value.push(v); });
    steps.push({ at, value });
    const apart = new Map();
    forEachPair(data.totals[k], (i, v) => apart.set(i, v));
    given.push(apart);
  }

  // Every report's own bytes replayed up to report k: as doubles, and the
  // BigInts of 2^53 or more. A few are kept (the first and the last report
  // are asked for most).
  const ownRows = new Map();
  function ownRow(k) {
    if (ownRows.has(k)) return ownRows.get(k);
    const own = new Float64Array(count).fill(kAbsent);
    const big = new Map();
    for (let r = 0; r <= k; r++) {
      const { at, value } = steps[r];
      for (let p = 0; p < at.length; p++) {
        const v = value[p];
        if (typeof v === 'bigint') big.set(at[p], v); else big.delete(at[p]);
        own[at[p]] = Number(v);
      }
    }
    if (ownRows.size >= 3) ownRows.delete([...ownRows.keys()].find((r) => r !== 0 && r !== reports - 1));
    const row = [own, big];
    ownRows.set(k, row);
    return row;
  }

  // One row of totals (doubles) per report.
  const totals = new Float64Array(reports * count);
  const own = new Float64Array(count).fill(kAbsent);
  for (let k = 0; k < reports; k++) {
    const { at, value } = steps[k];
    for (let p = 0; p < at.length; p++) own[at[p]] = Number(value[p]);
    const apart = given[k];
    const row = totals.subarray(k * count, (k + 1) * count);
    row.set(own);
    for (const [i, v] of apart) row[i] = Number(v);
    // Children come after their parents: adding from the end gives each
    // total before its parent's is needed.
    for (let i = count - 1; i > 0; i--) {
      if (row[i] === kAbsent) continue;
      const up = parent[i];
      if (!apart.has(up)) row[up] += row[i];
    }
  }

  // Exact totals of one report, made where a double may have rounded
  // (some total of 2^53 or more): index to BigInt for those that large.
  const exactKept = new Map();
  function exactTotals(k) {
    if (exactKept.has(k)) return exactKept.get(k);
    const row = totals.subarray(k * count, (k + 1) * count);
    let large = false;
    for (let i = 0; i < count && !large; i++) if (row[i] >= kExactLimit) large = true;
    const exact = new Map();
    if (large) {
      const [ownDoubles, ownLarge] = ownRow(k);
      const apart = given[k];
      const sum = new Array(count);
      for (let i = 0; i < count; i++) {
        if (ownDoubles[i] === kAbsent) continue;
        sum[i] = apart.has(i) ? BigInt(apart.get(i)) : BigInt(ownLarge.get(i) ?? ownDoubles[i]);
      }
      for (let i = count - 1; i > 0; i--) if (sum[i] !== undefined && !apart.has(parent[i])) sum[parent[i]] += sum[i];
      for (let i = 0; i < count; i++) {
        if (sum[i] === undefined) continue;
        const v = canonical(sum[i]);
        if (typeof v === 'bigint') exact.set(i, v);
        row[i] = Number(sum[i]);
      }
    }
    exactKept.set(k, exact);
    return exact;
  }

  const total = (k, i) => totals[k * count + i];
  return {
    reports, count, parent, firstChild, nextSibling, total,
    exactTotal: (k, i) => exactTotals(k).get(i) ?? total(k, i),
    exactOwn: (k, i) => { const [doubles, large] = ownRow(k); return large.get(i) ?? doubles[i]; },
    seriesOf(i) {
      const values = new Float64Array(reports);
      for (let k = 0; k < reports; k++) values[k] = total(k, i);
      return values;
    },
    // The total less the subdirectories' totals (0 where the total is
    // given apart), as the program computes own bytes.
    ownSeriesOf(i) {
      const values = new Float64Array(reports);
      for (let k = 0; k < reports; k++) {
        if (total(k, i) === kAbsent) { values[k] = kAbsent; continue; }
        let left = given[k].has(i) ? 0 : total(k, i);
        for (let c = firstChild[i]; c >= 0; c = nextSibling[c]) if (total(k, c) !== kAbsent) left -= total(k, c);
        values[k] = Math.max(0, left);
      }
      return values;
    },
  };
}

// Where a series is present: runs [from, to] of reports (both included).
export function presentRuns(series) {
  const runs = [];
  for (let k = 0; k < series.length; k++) {
    if (series[k] === kAbsent) continue;
    if (runs.length && runs[runs.length - 1][1] === k - 1) runs[runs.length - 1][1] = k;
    else runs.push([k, k]);
  }
  return runs;
}

// What a person is told of a directory that is not in every report, with
// `label(k)` naming report k: '' for one in all of them; "new in report
// 3 (...)", "gone after report 7 (...)", both, or where it came and went
// more than once the reports that hold it.
export function presenceNote(series, label) {
  const runs = presentRuns(series);
  const last = series.length - 1;
  if (runs.length === 0) return 'in no report';
  if (runs.length > 1) {
    const span = ([a, b]) => (a === b ? String(a + 1) : (a + 1) + '\u2013' + (b + 1));
    return 'in reports ' + runs.map(span).join(', ');
  }
  const [from, to] = runs[0];
  const parts = [];
  if (from > 0) parts.push('new in ' + label(from));
  if (to < last) parts.push('gone after ' + label(to));
  return parts.join(', ');
}

// The days between the first report and the last, by their modification
// times; null where either time is unknown or they are not apart.
export function daysBetween(reports) {
  const first = reports[0].modified, last = reports[reports.length - 1].modified;
  if (first === null || first === undefined || last === null || last === undefined || !(last > first)) return null;
  return (last - first) / 86400;
}

// A change per day in whole bytes (a double: a person reads it rounded).
export function perDay(change, days) {
  return Math.round(Number(change) / days);
}

// The reports' labels: "report 3 (2026-01-15)" by their dates (UTC), with
// the time where two fall on one day; the file's name where a report has
// no time.
export function reportLabels(reports) {
  const day = (t) => new Date(t * 1000).toISOString().slice(0, 10);
  const minute = (t) => new Date(t * 1000).toISOString().slice(0, 16).replace('T', ' ') + ' UTC';
  const days = reports.filter((r) => r.modified !== null).map((r) => day(r.modified));
  const sameDay = new Set(days).size < days.length;
  const dateOf = (r) => (r.modified === null ? r.file : sameDay ? minute(r.modified) : day(r.modified));
  return reports.map((r, k) => ({ short: dateOf(r), long: 'report ' + (k + 1) + ' (' + dateOf(r) + ')' }));
}
