// What the page says about a tile or a row: the exact bytes at any size,
// grouped in threes; the smaller directories as one, counted; and in a
// report cut short, the bytes it does not hold as such, never as files.
import assert from 'node:assert/strict';
import test from 'node:test';

import { tileItems } from '../../page/layout.mjs';
import { createTexts } from '../../page/texts.mjs';
import { pageData, treeOf } from './fixture.mjs';
import { readTree } from '../../page/tree.mjs';

test('tiles and rows tell exact bytes past 2^53', () => {
  const max = 9223372036854775807n;
  // The base: one child of a third or more, two below that, one byte of its own.
  const big = 2n ** 62n + 1n, s1 = 2n ** 61n - 1n, s2 = 2n ** 61n - 2n;
  const tree = treeOf([[0, 'B', max], [1, 'big', big], [1, 's1', s1], [1, 's2', s2]]);
  const texts = createTexts(tree, null);
  assert.equal(texts.describe(0), 'B \u2014 9,223,372,036,854,775,807 bytes (8.0 EiB), %rel 0.00 %, %abs 0.00 %');
  const said = tileItems(tree, 0, 3).map((item) => texts.tileText(item)).sort();
  assert.deepEqual(said, [
    '2 smaller directories in B \u2014 4,611,686,018,427,387,901 bytes (4.0 EiB)',
    'B\\big \u2014 4,611,686,018,427,387,905 bytes (4.0 EiB), %rel 0.00 %, %abs 0.00 %',
    'files directly in B \u2014 1 bytes (1 B)',
  ]);
  assert.equal(texts.rowText({ kind: 'files', node: 0 }), 'files directly in B \u2014 1 bytes (1 B)');
});

test('a report cut short: what its lines after the cut held is not in the report', () => {
  // Cut within B\a\x: a, x and the base may miss lines; b was complete.
  const lines = [[0, 'B', 1000], [1, 'b', 300], [2, 'b1', 100], [1, 'a', 600], [2, 'x', 500], [3, 'y', 20]];
  const data = pageData(lines);
  data.report = { complete: false };
  const tree = readTree(data);
  const cut = lines.map((_, i) => tree.isCut(i));
  assert.deepEqual(cut, [true, false, false, true, true, true]);
  const texts = createTexts(tree, null);
  const base = tileItems(tree, 0, 1000);
  assert.deepEqual(base.map((it) => it.kind), ['dir', 'dir', 'cut']);
  assert.match(texts.tileText(base[2]), /^not in the report: 100 bytes \(100 B\) of B /);
  assert.ok(!/files directly/.test(texts.tileText(base[2])));
  // A directory the cut did not reach still has its own files.
  assert.deepEqual(tileItems(tree, 1, 1000).map((it) => it.kind), ['files', 'dir']);
  // The same tree read whole has files where the cut one has what is missing.
  const whole = treeOf(lines);
  assert.deepEqual(tileItems(whole, 0, 1000).map((it) => it.kind), ['dir', 'dir', 'files']);
});
