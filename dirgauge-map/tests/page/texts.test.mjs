// What the page says about a tile or a row: the exact bytes at any size.
import assert from 'node:assert/strict';
import test from 'node:test';

import { tileItems } from '../../page/layout.mjs';
import { createTexts } from '../../page/texts.mjs';
import { treeOf } from './fixture.mjs';

test('tiles and rows tell exact bytes past 2^53', () => {
  const max = 9223372036854775807n;
  // The base: one child of a third or more, two below that, one byte of its own.
  const big = 2n ** 62n + 1n, s1 = 2n ** 61n - 1n, s2 = 2n ** 61n - 2n;
  const tree = treeOf([[0, 'B', max], [1, 'big', big], [1, 's1', s1], [1, 's2', s2]]);
  const texts = createTexts(tree, null);
  assert.equal(texts.describe(0), 'B \u2014 9223372036854775807 bytes (8.0 EiB), %rel 0.00 %, %abs 0.00 %');
  const said = tileItems(tree, 0, 3).map((item) => texts.tileText(item)).sort();
  assert.deepEqual(said, [
    'B\\big \u2014 4611686018427387905 bytes (4.0 EiB), %rel 0.00 %, %abs 0.00 %',
    'files directly in B \u2014 1 bytes (1 B)',
    'smaller directories in B \u2014 ' + (s1 + s2) + ' bytes (4.0 EiB)',
  ]);
  assert.equal(texts.rowText({ kind: 'files', node: 0 }), 'files directly in B \u2014 1 bytes (1 B)');
});
