// The squarified layout: every weight gets its share of the rectangle, the
// tiles cover it without overlapping, and they stay near square.
import assert from 'node:assert/strict';
import test from 'node:test';

import { squarify, tileItems } from '../../page/layout.mjs';
import { treeOf } from './fixture.mjs';

function layOut(weights, w, h) {
  const out = [];
  squarify(weights.map((weight, k) => ({ w: weight, k })), 0, 0, w, h, out);
  return out;
}

const aspect = (r) => Math.max(r.w / r.h, r.h / r.w);

test('areas in proportion, inside the rectangle, without overlap', () => {
  const cases = [
    { weights: [6, 6, 4, 3, 2, 2, 1], w: 6, h: 4 },
    { weights: [500, 250, 125, 60, 30, 20, 10, 4, 1], w: 1400, h: 900 },
    { weights: [1, 1, 1, 1, 1, 1, 1, 1, 1], w: 390, h: 844 },
    { weights: [1e15, 1], w: 300, h: 200 },
  ];
  for (const { weights, w, h } of cases) {
    const total = weights.reduce((a, b) => a + b, 0);
    const rects = layOut(weights, w, h);
    assert.equal(rects.length, weights.length);
    for (const r of rects) {
      assert.ok(Math.abs(r.w * r.h - (w * h * r.item.w) / total) < 1e-6 * w * h, 'area of ' + r.item.k);
      assert.ok(r.x >= -1e-9 && r.y >= -1e-9 && r.x + r.w <= w + 1e-9 && r.y + r.h <= h + 1e-9, 'inside: ' + JSON.stringify(r));
    }
    for (const a of rects) {
      for (const b of rects) {
        if (a === b) continue;
        const overlap = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x) > 1e-9 && Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y) > 1e-9;
        assert.ok(!overlap, 'tiles ' + a.item.k + ' and ' + b.item.k + ' overlap');
      }
    }
  }
});

test('near square where the weights allow it', () => {
  // Nine equal weights in a square: a 3 x 3 grid.
  for (const r of layOut(new Array(9).fill(1), 300, 300)) assert.ok(aspect(r) < 1.01, JSON.stringify(r));
  // The example of Bruls, Huizing and van Wijk: no tile worse than 3:1,
  // where slicing the long side would give 16:1.
  for (const r of layOut([6, 6, 4, 3, 2, 2, 1], 6, 4)) assert.ok(aspect(r) <= 3, JSON.stringify(r));
});

test('nothing to lay out, or nowhere to put it, ends at once', () => {
  for (const [weights, w, h] of [[[], 10, 10], [[5, 3], 0, 10], [[5, 3], 10, 0], [[0, 0], 10, 10]]) {
    assert.deepEqual(layOut(weights, w, h), []);
  }
  // A weight of 0 gets no tile; the others still fill the rectangle.
  assert.deepEqual(layOut([5, 0], 10, 10).map((r) => [r.item.k, r.w * r.h]), [[0, 100]]);
});

test('a directory\'s tiles: children of a pixel or more, its files, the rest in one', () => {
  const tree = treeOf([[0, 'B', 1000], [1, 'a', 600], [1, 'b', 290], [1, 'tiny', 5], [1, 'tinier', 5]]);
  const items = tileItems(tree, 0, 100);  // a pixel is 10 bytes
  assert.deepEqual(items.map((it) => [it.kind, it.node, it.w]), [['dir', 1, 600], ['dir', 2, 290], ['files', 0, 100], ['rest', 0, 10]]);
  assert.deepEqual([items[3].shown, items[3].folded], [2, 2]);
  // Directories of 0 bytes are among the smaller, though they add nothing.
  const empty = tileItems(treeOf([[0, 'B', 100], [1, 'a', 95], [1, 'b', 5], [1, 'c', 0]]), 0, 10);
  assert.deepEqual(empty.map((it) => [it.kind, it.w, it.folded]), [['dir', 95, undefined], ['rest', 5, 2]]);
  assert.deepEqual(tileItems(treeOf([[0, 'B', 0], [1, 'a', 0]]), 0, 100), []);
});
