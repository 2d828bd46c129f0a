// The tree the page reads from its data: parents, children, own bytes, and
// every byte count exact, however large.
import assert from 'node:assert/strict';
import test from 'node:test';

import { unpackColumn } from '../../page/columns.mjs';
import { largestFirst } from '../../page/tree.mjs';
import { nodeAt, packColumn, treeOf } from './fixture.mjs';

const kMax = 9223372036854775807n;
const kMin = -9223372036854775808n;

test('a column gives back every 64-bit value, its sign, and -0', () => {
  const values = [0, -0, 1, -1, 63, 64, -64, 127, 128, 2 ** 49 - 1, 2 ** 49, 2 ** 53 - 1, 2n ** 53n, 2n ** 53n + 1n, -(2n ** 53n) - 1n,
    kMax, kMin, kMin + 1n];
  const column = unpackColumn(packColumn(values, true), values.length, true);
  values.forEach((v, i) => {
    const exact = column.exact.get(i);
    if (typeof v === 'bigint' && (v >= 2n ** 53n || v <= -(2n ** 53n))) {
      assert.equal(exact, v, 'value ' + i);
      assert.equal(column.values[i], Number(v), 'value ' + i + ' as a double');
    } else {
      assert.equal(exact, undefined, 'value ' + i + ' needs no BigInt');
      assert.ok(Object.is(column.values[i], Number(v)), 'value ' + i + ': ' + column.values[i]);
    }
  });
  const unsigned = [0, 1, 127, 128, 1000000, 2n ** 64n - 1n];
  const plain = unpackColumn(packColumn(unsigned), unsigned.length);
  assert.deepEqual(Array.from(plain.values), unsigned.map(Number));
  assert.equal(plain.exact.get(5), 2n ** 64n - 1n);
});

test('parents, depths and children in report order, children largest first', () => {
  const tree = treeOf([[0, 'B', 100], [1, 'a', 30], [2, 'x', 10], [2, 'y', 20], [1, 'b', 60], [1, 'c', 5]]);
  assert.deepEqual(Array.from(tree.parent), [-1, 0, 1, 1, 0, 0]);
  assert.deepEqual(Array.from(tree.depths()), [0, 1, 2, 2, 1, 1]);
  assert.deepEqual(tree.children(0), [4, 1, 5]);
  assert.deepEqual(tree.children(1), [3, 2]);
  assert.equal(tree.pathOf(3), 'B\\a\\y');
  assert.equal(nodeAt(tree, 'b'), 4);
  // Own files: the total less the subdirectories'.
  assert.deepEqual([0, 1, 2, 4].map((i) => tree.exactOwn(i)), [5, 0, 10, 60]);
});

test('own bytes never go below 0 on the way, as the program computes them', () => {
  // Crafted totals: children larger than their parent, then a negative one.
  const tree = treeOf([[0, 'B', 10], [1, 'a', 15], [1, 'b', -4]]);
  assert.equal(tree.exactOwn(0), 4);
  // A negative total makes the difference grow past 2^53, where a double rounds.
  assert.equal(treeOf([[0, 'B', 2 ** 53 - 1], [1, 'a', -2]]).exactOwn(0), 2n ** 53n + 1n);
});

test('byte counts past 2^53 stay exact, own bytes too', () => {
  const tree = treeOf([[0, 'B', kMax], [1, 'big', kMax - 1n], [2, 'leaf', 2n ** 53n + 1n], [1, 'one', 0]]);
  assert.equal(tree.exactBytes(0), kMax);
  assert.equal(String(tree.exactBytes(0)), '9223372036854775807');
  assert.equal(tree.exactOwn(0), 1);
  assert.equal(tree.exactOwn(1), kMax - 1n - (2n ** 53n + 1n));
  assert.equal(tree.exactOwn(2), 2n ** 53n + 1n);
  // Doubles where they are exact.
  assert.equal(typeof tree.exactBytes(3), 'number');
});

test('children largest first, ties in report order, however many', () => {
  // Long lists take the fast way while bytes and places fit in 53 bits, the
  // comparison otherwise (values near 2^53, a negative total).
  let seed = 7;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const cases = [
    { n: 40, most: 5 },
    { n: 5000, most: 30 },             // many ties
    { n: 5000, most: 2 ** 40 },
    { n: 5000, most: 2 ** 52, big: true },
    { n: 3000, most: 1000, negative: true },
  ];
  for (const { n, most, big, negative } of cases) {
    const bytes = new Float64Array(n + 1);
    for (let i = 1; i <= n; i++) bytes[i] = big && i % 3 === 0 ? 2 ** 53 - i : random(most) - (negative && i % 5 === 0 ? 3 : 0);
    const list = Array.from({ length: n }, (_, k) => k + 1);
    const want = list.slice().sort((a, b) => bytes[b] - bytes[a] || a - b);
    assert.deepEqual(largestFirst(list.slice(), bytes), want, JSON.stringify({ n, most }));
  }
});
