// The page's reader on what the program writes: reports with byte counts
// at the edges of 64 bits go through dirgauge-map, and the page's data
// reads back exactly. Needs the program (DGMAP_PROGRAM, and DGMAP_EMULATOR
// for a cross build), as the build's test run gives it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';

import { createChangeScale } from '../../page/change_colours.mjs';
import { growthPlaces } from '../../page/changes_rows.mjs';
import { createChains } from '../../page/chains.mjs';
import { createDirectoryRows } from '../../page/directory_rows.mjs';
import { readGrowth } from '../../page/growth.mjs';
import { createTexts } from '../../page/texts.mjs';
import { readTree } from '../../page/tree.mjs';

const program = process.env.DGMAP_PROGRAM;
const emulator = process.env.DGMAP_EMULATOR || '';

function report(lines) {
  const header = 'Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n-- x --\r\n\r\n base directory B \r\n\r\n' +
    'bytes       %rel   %abs   directory                        \r\n' +
    'absolute                                                  \r\n' + '-'.repeat(58) + '\r\n';
  return header + lines.map((line) => line + ' \r\n').join('') + '-'.repeat(58) + '\r\n';
}

// The directory lines of a tree given as [depth, name, bytes] in report
// order (the base's name is its path; shares all 0.00).
function linesOf(directories) {
  const paths = [];
  return directories.map(([depth, name, bytes]) => {
    paths[depth] = depth === 0 ? name : paths[depth - 1] + '\\' + name;
    return String(bytes).padStart(10) + '  0.00%  0.00%   ' + '  '.repeat(depth) + paths[depth];
  });
}

function run(args) {
  const command = emulator ? [emulator, program] : [program];
  return spawnSync(command[0], [...command.slice(1), ...args], { encoding: 'utf8' });
}

function reportFiles(work, reports) {
  return reports.map((lines, k) => { const f = join(work, 'r' + k + '.txt'); writeFileSync(f, report(lines)); return f; });
}

function pageData(work, reports) {
  const out = join(work, 'page.html');
  const made = run([...reportFiles(work, reports), '-o', out]);
  assert.equal(made.status, 0, made.stderr);
  const html = readFileSync(out, 'utf8');
  const start = html.indexOf('<div id="dg-data" hidden><!--') + '<div id="dg-data" hidden><!--'.length;
  const json = html.slice(start, html.indexOf('--></div>', start));
  return JSON.parse(json);
}

const needsProgram = { skip: !program && 'DGMAP_PROGRAM is not set' };

function workFolder(t) {
  const work = mkdtempSync(join(tmpdir(), 'dgmap-node-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  return work;
}

test('exact bytes and parents from the program\'s page', needsProgram, (t) => {
  const work = workFolder(t);
  const older = [
    '9223372036854775807  0.00%  0.00%   B',
    '9223372036854775806 99.99%  0.00%     B\\big',
    '9007199254740993 99.99%  0.00%       B\\big\\x',
    '         7  0.00%  0.00%     B\\gone',
  ];
  const newer = [
    '9223372036854775806  0.00%  0.00%   B',
    '9223372036854775805 99.99%  0.00%     B\\big',
    '9007199254740993 99.99%  0.00%       B\\big\\x',
    '         0  0.00%  0.00%     B\\new',
  ];
  const data = pageData(work, [newer]);
  const tree = readTree(data);
  assert.deepEqual(Array.from(tree.parent), [-1, 0, 1, 0]);
  assert.deepEqual([0, 1, 2].map((i) => String(tree.exactBytes(i))), ['9223372036854775806', '9223372036854775805', '9007199254740993']);
  assert.equal(tree.exactOwn(0), 1);

  const both = pageData(work, [older, newer]);
  const grown = readTree(both);
  const growth = readGrowth(both, grown);
  assert.equal(growth.olderTotal, 9223372036854775807n);
  assert.equal(growth.exactChange(0), -1);
  assert.equal(growth.exactChange(2), 0);
  assert.deepEqual([1, 2, 3].map(growth.state), ['shrunk', 'same', 'new']);
  assert.deepEqual([growth.goneCount, growth.goneName(0), growth.exactGoneBytes(0)], [1, 'gone', 7]);
});

test('host paths: the page\'s and the program\'s records agree', needsProgram, (t) => {
  const work = workFolder(t);
  const cases = [
    ['/usr', [[1, 'lib'], [2, 'x'], [1, 'share']]],
    ['/t', [[1, 'back\\slash'], [2, 'in']]],  // a name holding a backslash keeps it
    ['/', [[1, 'usr'], [2, 'lib']]],
    ['/tmp/ex/', [[1, 'a'], [2, 'b'], [1, 'c']]],
    ['C:\\tmp', [[1, 'a'], [2, 'b']]],
    ['C:\\x\\', [[1, 'a']]],
    ['\\\\server\\share', [[1, 'a']]],
    ['docs', [[1, 'a']]],
  ];
  for (const [base, below] of cases) {
    const lines = linesOf([[0, base, 0], ...below.map(([depth, name]) => [depth, name, 0])]);
    const tree = readTree(pageData(work, [lines]));
    const records = run([...reportFiles(work, [lines]), '--json']).stdout.trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(records.map((_, i) => tree.hostPathOf(i)), records.map((r) => r.host_path), base);
  }
});

test('what the page says it leaves out, in the program\'s own words', needsProgram, (t) => {
  const work = workFolder(t);
  const empty = linesOf([[0, '/srv/typo', 0]]);
  const data = pageData(work, [empty]);
  const top = run([...reportFiles(work, [empty]), '--top', '1']);
  assert.equal(top.stdout.split('\n')[0], data.texts.notCounted);
  assert.ok(top.stderr.includes(data.texts.baseLooksEmpty), top.stderr);
  assert.equal(data.report.looksEmpty, true);
  assert.equal(pageData(work, [linesOf([[0, '/srv', 0], [1, 'a', 0]])]).report.looksEmpty, false);
});

test('growth: the largest changes as the program lists them, and the rows beside the map', needsProgram, (t) => {
  const work = workFolder(t);
  // var\log's own files shrink by 62 while a new directory of 186 comes
  // below it; home\old goes; home grows by 3 bytes of its own; tmp stays.
  const older = linesOf([[0, '/t', 1310], [1, 'var', 100], [2, 'log', 100], [1, 'home', 1200], [2, 'old', 1000], [1, 'tmp', 10]]);
  const newer = linesOf([[0, '/t', 437], [1, 'var', 224], [2, 'log', 224], [3, 'big', 186], [1, 'home', 203], [1, 'tmp', 10]]);
  const data = pageData(work, [older, newer]);
  const tree = readTree(data);
  const growth = readGrowth(data, tree);
  const texts = createTexts(tree, growth);
  const place = growthPlaces({ tree, growth, texts });
  const rows = growth.largestChanges;
  const listed = Array.from({ length: rows.count }, (_, k) => [place(k).name, rows.exactChange(k)]);
  assert.deepEqual(listed, [['home\\old (gone)', -1000], ['var\\log\\big (new)', 186], ['var\\log (own files)', -62], ['home (own files)', 3]]);
  // The same rows, in the same order, as OLD NEW --top gives them.
  const top = run([...reportFiles(work, [older, newer]), '--top', '10']).stdout.trim().split('\n').slice(2);
  assert.deepEqual(top.map((line) => line.trim().split(/ +/).pop()), ['/t/home/old', '/t/var/log/big', '/t/var/log', '/t/home']);
  // Own files coloured by their own change.
  const log = 2;
  assert.deepEqual([growth.ownChange(log), growth.ownChange(0), growth.ownChange(3)], [-62, 0, 186]);

  const rowsFor = createDirectoryRows({ tree, growth, texts, chains: createChains(tree), scale: () => createChangeScale(1000), open() {}, tell() {} });
  const shown = (source) => Array.from({ length: source.count }, (_, k) => [source.row(k).name, ...source.row(k).cells]);
  const home = 4;
  // A gone directory's size now is empty; its size before is its whole.
  assert.deepEqual(shown(rowsFor(home)), [['old (gone)', '', '-1000 B', '1000 B', ''], ['(files directly here)', '203', '+3 B', '200 B', '203 B']]);
  // Changed only: the base's tmp, which stayed the same, goes. (var holds
  // nothing but log: one row for the two.)
  assert.deepEqual(shown(rowsFor(0)).map((r) => r[0]), ['home', 'var/log', 'tmp']);
  assert.deepEqual(shown(rowsFor(0, true)).map((r) => r[0]), ['home', 'var/log']);
});
