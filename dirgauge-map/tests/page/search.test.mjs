// Finding directories by a text in their path.
import assert from 'node:assert/strict';
import test from 'node:test';

import { createFinder, hitMarks } from '../../page/search.mjs';
import { treeOf } from './fixture.mjs';

// A report of a POSIX base: its name holds "/", its paths join with "\".
const tree = treeOf([
  [0, '/srv/r', 1000], [1, 'lib', 900], [2, 'python3', 500], [3, 'site', 300], [2, 'perl', 100],
  [1, 'usr', 80], [2, 'Python3', 70], [1, 'ib', 10],
]);
const find = createFinder(tree);
const paths = (text) => find(text).map((i) => tree.pathOf(i).slice('/srv/r\\'.length));

test('a name holds the text: it and everything below it, largest first', () => {
  assert.deepEqual(paths('python'), ['lib\\python3', 'lib\\python3\\site', 'usr\\Python3']);
  assert.deepEqual(paths('PERL'), ['lib\\perl']);
  assert.deepEqual(paths('nothing'), []);
});

test('"/" and "\\" both run across names', () => {
  const python = ['lib\\python3', 'lib\\python3\\site'];
  const cases = [['lib/python3', python], ['lib\\python3', python], ['LIB/PYTHON3', python], ['b/p', [...python, 'lib\\perl']]];
  for (const [text, want] of cases) assert.deepEqual(paths(text), want, text);
  assert.deepEqual(paths('python3/site'), ['lib\\python3\\site']);
  // From the base's own name, as printed with its slashes, into the tree.
  assert.deepEqual(paths('srv/r/usr'), ['usr', 'usr\\Python3']);
  assert.deepEqual(paths('srv\\r\\usr'), ['usr', 'usr\\Python3']);
  assert.deepEqual(paths('3/perl'), []);
});

test('names whose lower case is longer still map each hit to its own directory', () => {
  // "\u0130" lower-cases to two code units: the names after it move.
  const turkish = treeOf([[0, 'B', 30], [1, '\u0130\u0130\u0130\u0130', 20], [1, 'x', 10], [1, 'data', 5]]);
  const hits = createFinder(turkish)('X').map((i) => turkish.nameOf(i));
  assert.deepEqual(hits, ['x']);
});

test('the map marks each hit and each directory with a hit below it', () => {
  const found = find('python3');
  const { hit, within } = hitMarks(tree, found);
  const named = (marks) => Array.from(marks).flatMap((m, i) => (m ? [tree.pathOf(i).slice('/srv/r'.length)] : []));
  assert.deepEqual(named(hit), ['\\lib\\python3', '\\lib\\python3\\site', '\\usr\\Python3']);
  assert.deepEqual(named(within), ['', '\\lib', '\\lib\\python3', '\\usr']);
  // A chain of 40,000 levels with every level a hit: each is marked once.
  const deep = treeOf(Array.from({ length: 40000 }, (_, d) => [d, 'x', 1]));
  const all = Array.from({ length: 40000 }, (_, i) => 39999 - i);
  const marks = hitMarks(deep, all);
  assert.equal(marks.within.reduce((a, b) => a + b, 0), 39999);
});
