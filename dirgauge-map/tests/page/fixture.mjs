// Trees for the page's tests, packed as the program packs them, so that
// each test reads them through the page's own reader.
import { readTree } from '../../page/tree.mjs';

// Varints of 2 x |v| + (v < 0) with `signed` (-0 apart from 0), of v without.
export function packColumn(values, signed = false) {
  let text = '';
  for (const v of values) {
    const negative = signed && (typeof v === 'bigint' ? v < 0n : v < 0 || Object.is(v, -0));
    let rest = BigInt(v);
    if (rest < 0n) rest = -rest;
    if (signed) rest = 2n * rest + (negative ? 1n : 0n);
    do {
      const low = Number(rest & 127n);
      rest >>= 7n;
      text += String.fromCharCode(low | (rest > 0n ? 128 : 0));
    } while (rest > 0n);
  }
  return btoa(text);
}

// The data block of a page for directories given as [depth, name, bytes]
// in report order (shares all 0.00).
export function pageData(directories) {
  const above = [];
  const back = directories.map(([depth], i) => {
    above[depth] = i;
    return depth === 0 ? 0 : i - above[depth - 1];
  });
  const zeros = directories.map(() => 0);
  return {
    view: 'map', n: directories.length, parent: packColumn(back), bytes: packColumn(directories.map((d) => d[2]), true),
    rel: packColumn(zeros, true), abs: packColumn(zeros, true), relText: {}, absText: {},
    names: directories.map((d) => d[1] + '\n').join(''),
  };
}

export const treeOf = (directories) => readTree(pageData(directories));

// The node named by a path below the base ('a\\b'), or -1.
export function nodeAt(tree, path) {
  for (let i = 0; i < tree.count; i++) if (tree.pathOf(i) === tree.nameOf(0) + '\\' + path) return i;
  return -1;
}
