// Chains of single children fold into one step.
import assert from 'node:assert/strict';
import test from 'node:test';

import { chainFrom, chainLabel, createChains } from '../../page/chains.mjs';
import { nodeAt, treeOf } from './fixture.mjs';

test('a chain runs while a directory holds nothing but one subdirectory', () => {
  const tree = treeOf([[0, 'B', 100], [1, 'a', 100], [2, 'b', 100], [3, 'c', 100], [4, 'd', 60], [4, 'e', 40], [1, 'f', 0]]);
  const a = nodeAt(tree, 'a');
  assert.deepEqual(chainFrom(tree, a).map(tree.nameOf), ['a', 'b', 'c']);
  assert.equal(chainLabel(tree, chainFrom(tree, a)), 'a/b/c');
  // The base has two children; a leaf is a chain of one.
  assert.deepEqual(chainFrom(tree, 0), [0]);
  assert.deepEqual(chainFrom(tree, nodeAt(tree, 'a\\b\\c\\d')).length, 1);
});

test('a directory with files of its own ends the chain there', () => {
  const tree = treeOf([[0, 'B', 100], [1, 'a', 100], [2, 'b', 100], [3, 'c', 90], [4, 'd', 90]]);
  assert.equal(chainLabel(tree, chainFrom(tree, 1)), 'a/b');
});

test('a chain of 40,000 levels folds without running out of stack', () => {
  const levels = 40000;
  const tree = treeOf(Array.from({ length: levels }, (_, d) => [d, d === 0 ? 'B' : 'x', 1]));
  const chain = chainFrom(tree, 0);
  assert.equal(chain.length, levels);
  assert.equal(chain[levels - 1], levels - 1);
});

test('a view\'s chains: where each tile opens, its label, and a stop the view asks for', () => {
  const tree = treeOf([[0, 'B', 100], [1, 'a', 70], [2, 'b', 70], [3, 'c', 70], [4, 'd', 40], [4, 'e', 30], [1, 'f', 30]]);
  const [a, c, f] = ['a', 'a\\b\\c', 'f'].map((p) => nodeAt(tree, p));
  const chains = createChains(tree);
  assert.deepEqual([chains.endOf(a), chains.labelOf(a)], [c, 'a/b/c']);
  assert.deepEqual([chains.endOf(f), chains.labelOf(f)], [f, 'f']);
  // The growth view does not pass over b (say its own files changed).
  const b = nodeAt(tree, 'a\\b');
  const stopping = createChains(tree, (at) => at !== b);
  assert.deepEqual([stopping.endOf(a), stopping.labelOf(a)], [b, 'a/b']);
});
