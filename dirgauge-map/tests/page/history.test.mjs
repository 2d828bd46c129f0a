// The history view's pure parts: each directory's bytes in every report
// rebuilt from the steps and the totals given apart, what a directory that
// comes or goes midway is called, the change per day, and the line drawn.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';

import { readHistory } from '../../page/history.mjs';
import { linePath, reportAt } from '../../page/history_lines.mjs';
import { daysBetween, kAbsent, perDay, presenceNote, replaySeries, reportLabels } from '../../page/history_series.mjs';
import { packColumn } from './fixture.mjs';

// History data as the program writes it, from the directories of all the
// reports ([depth, name] in order) and each report's own bytes of each
// (kAbsent where it has none), with the totals some give apart.
function historyData(directories, ownByReport, givenByReport = []) {
  let before = directories.map(() => kAbsent);
  const steps = ownByReport.map((own) => {
    const pairs = [];
    let passed = 0;
    own.forEach((v, i) => {
      if (v === before[i]) { passed++; return; }
      pairs.push([passed, v]);
      passed = 0;
    });
    before = own;
    return pairs;
  });
  const pack = (pairs) => btoa(pairs.map(([p, v]) => atob(packColumn([p])) + atob(packColumn([v], true))).join(''));
  return {
    n: directories.length,
    depth: packColumn(directories.map(([depth]) => depth)),
    names: directories.map(([, name]) => name + '\n').join(''),
    reports: ownByReport.map((_, k) => ({ file: 'r' + k, modified: 1767225600 + 7 * 86400 * k })),
    steps: steps.map(pack),
    totals: ownByReport.map((_, k) => pack(givenByReport[k] || [])),
  };
}

test('each report\'s totals rebuilt from the steps, with totals given apart and 64-bit sizes', () => {
  const max = 9223372036854775807n;
  // base, a, a\b, c: c goes in report 2 and comes back in report 3; in
  // report 3, a's total stopped at the largest value (given apart, its
  // own bytes 0), and so did the base's.
  const data = historyData([[0, 'B'], [1, 'a'], [2, 'b'], [1, 'c']],
    [[10, 20, 30, 40], [10, 25, 30, kAbsent], [0, 0, max, 40]],
    [[], [], [[0, max], [0, max]]]);
  const series = replaySeries(data);
  assert.deepEqual(Array.from(series.parent), [-1, 0, 1, 0]);
  const totals = (k) => [0, 1, 2, 3].map((i) => series.exactTotal(k, i));
  assert.deepEqual(totals(0), [100, 50, 30, 40]);
  assert.deepEqual(totals(1), [65, 55, 30, kAbsent]);
  assert.deepEqual(totals(2), [max, max, max, 40]);
  assert.deepEqual(Array.from(series.seriesOf(3)), [40, kAbsent, 40]);
  assert.deepEqual(Array.from(series.ownSeriesOf(1)), [20, 25, 0]);
  assert.equal(series.exactOwn(2, 2), max);
});

test('a directory that comes or goes midway is called so', () => {
  const label = (k) => 'report ' + (k + 1);
  const cases = [
    [[1, 2, 3], ''],
    [[kAbsent, 2, 3], 'new in report 2'],
    [[1, 2, kAbsent], 'gone after report 2'],
    [[kAbsent, 2, kAbsent], 'new in report 2, gone after report 2'],
    [[1, kAbsent, 0, 0], 'in reports 1, 3\u20134'],
    [[0, 0, 0], ''],  // empty is not absent
  ];
  for (const [series, note] of cases) assert.equal(presenceNote(series, label), note, String(series));
});

test('the change per day needs both reports\' times, apart', () => {
  const at = (...times) => times.map((modified) => ({ modified }));
  const cases = [
    [at(0, 500, 14 * 86400), 14],
    [at(null, 0, 86400), null],
    [at(0, 0, null), null],
    [at(86400, 0, 86400), null],  // the same time: no days between
    [at(86400, 0, 0), null],      // the last older than the first
  ];
  for (const [reports, days] of cases) assert.equal(daysBetween(reports), days, JSON.stringify(reports));
  assert.equal(perDay(300000, 14), 21429);
  assert.equal(perDay(-9223372036854775807n, 1e6), -9223372036855);
});

test('reports are labelled by their dates, with the time where two share a day', () => {
  const labels = (times) => reportLabels(times.map((modified, k) => ({ file: 'w' + k, modified }))).map((l) => l.long);
  assert.deepEqual(labels([1767225600, 1767830400, null]), ['report 1 (2026-01-01)', 'report 2 (2026-01-08)', 'report 3 (w2)']);
  assert.deepEqual(labels([1767225600, 1767225600 + 3600]), ['report 1 (2026-01-01 00:00 UTC)', 'report 2 (2026-01-01 01:00 UTC)']);
});

test('the line: least at the bottom, most at the top, broken where a report lacks the directory', () => {
  assert.equal(linePath([0, 50, 100], 102, 22, 1), 'M1 21L51 11L101 1');
  assert.equal(linePath([5, kAbsent, 5, 7], 32, 12, 1), 'M1 11h0M21 11L31 1');
  assert.equal(linePath([3, 3], 12, 10, 1), 'M1 5L11 5');
  assert.equal(linePath([kAbsent, kAbsent], 10, 10), '');
  assert.deepEqual([0, 20, 49, 51, 200].map((x) => reportAt(x, 102, 3, 1)), [0, 0, 1, 1, 2]);
});

// ---- on what the program writes ---------------------------------------------

const program = process.env.DGMAP_PROGRAM;
const emulator = process.env.DGMAP_EMULATOR || '';
const needsProgram = { skip: !program && 'DGMAP_PROGRAM is not set' };

function report(lines) {
  const header = 'Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n-- x --\r\n\r\n base directory B \r\n\r\n' +
    'bytes       %rel   %abs   directory                        \r\n' +
    'absolute                                                  \r\n' + '-'.repeat(58) + '\r\n';
  return header + lines.map((line) => line + ' \r\n').join('') + '-'.repeat(58) + '\r\n';
}

function historyPage(t, reports, times) {
  const work = mkdtempSync(join(tmpdir(), 'dgmap-node-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const files = reports.map((lines, k) => {
    const f = join(work, 'w' + (k + 1) + '.txt');
    writeFileSync(f, report(lines));
    utimesSync(f, times[k], times[k]);
    return f;
  });
  const out = join(work, 'h.html');
  const command = emulator ? [emulator, program] : [program];
  const made = spawnSync(command[0], [...command.slice(1), ...files, '-o', out], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  const html = readFileSync(out, 'utf8');
  const open = '<div id="dg-data" hidden><!--';
  const start = html.indexOf(open) + open.length;
  return JSON.parse(html.slice(start, html.indexOf('--></div>', start)));
}

test('the program\'s history page read back: the newest tree, the period\'s change, the largest changes', needsProgram, (t) => {
  const week = 7 * 86400;
  const data = historyPage(t, [
    ['      1000  0.00%  0.00%   B', '       600 60.00%  0.00%     B\\logs', '       400 40.00%  0.00%     B\\old'],
    ['      1700  0.00%  0.00%   B', '      1000 58.82%  0.00%     B\\logs', '       400 23.53%  0.00%     B\\old',
      '       300 17.65%  0.00%     B\\cache'],
    ['9223372036854775807  0.00%  0.00%   B', '9223372036854775000 99.99%  0.00%     B\\logs',
      '       807  0.01%  0.00%     B\\cache'],
  ], [1767225600, 1767225600 + week, 1767225600 + 2 * week]);
  const history = readHistory(data);
  const { tree, growth } = history;
  // The newest report's directories only, with its bytes and its shares.
  assert.deepEqual(Array.from({ length: tree.count }, (_, i) => [tree.pathOf(i), String(tree.exactBytes(i)), tree.relText(i)]), [
    ['B', '9223372036854775807', '0.00'], ['B\\logs', '9223372036854775000', '99.99'], ['B\\cache', '807', '0.01'],
  ]);
  assert.deepEqual([0, 1, 2].map(growth.state), ['grown', 'grown', 'new']);
  assert.equal(growth.exactChange(1), 9223372036854774400n);
  assert.equal(growth.dirNote(2), ' (new in report 2 (2026-01-08))');
  assert.deepEqual([growth.goneCount, growth.goneName(0), growth.exactGoneBytes(0), growth.goneNote(0)],
    [1, 'old', 400, ' (gone after report 2 (2026-01-08))']);
  assert.deepEqual(Array.from(history.seriesOfKey({ node: 1, kind: 'dir' })), [600, 1000, 9223372036854775000]);
  assert.deepEqual(Array.from(history.seriesOfKey({ node: 0, kind: 'gone' })), [400, 400, kAbsent]);
  // Largest first, each at the directory that holds it.
  const rows = growth.largestChanges;
  const listed = Array.from({ length: rows.count }, (_, k) => [rows.kind(k), rows.at(k), rows.exactChange(k)]);
  assert.deepEqual(listed, [['files', 1, 9223372036854774400n], ['new', 2, 807], ['gone', 0, -400]]);
  assert.equal(history.days, 14);
});
