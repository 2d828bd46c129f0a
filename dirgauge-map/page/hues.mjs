// Each directory's own hue, whichever directory the map shows (see
// branchHue): worked out along its path once and kept. An only child keeps
// its parent's hue, so the end of a chain has its start's.
import { branchHue } from './colours.mjs';

export function createHues(tree) {
  const hues = new Map();
  return function hueOf(i) {
    if (i <= 0) return undefined;
    const known = hues.get(i);
    if (known !== undefined) return known;
    const path = [];
    let at = i;
    for (; at > 0 && !hues.has(at); at = tree.parent[at]) path.push(at);
    let hue = at > 0 ? hues.get(at) : undefined;
    for (let k = path.length - 1; k >= 0; k--) {
      const node = path[k];
      hue = branchHue(hue, tree.children(tree.parent[node]).indexOf(node));
      hues.set(node, hue);
    }
    return hue;
  };
}
