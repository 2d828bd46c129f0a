// A chain of single children (a/b/c, each holding nothing but the next) is
// one step for a person: it folds into one tile that opens at its end.

// The chain that starts at `i`: `i` and, while a directory has no files of
// its own and exactly one subdirectory (and `passes` lets it be passed
// over), that subdirectory. Never shorter than [i]; a loop, not a
// recursion, for chains of tens of thousands.
export function chainFrom(tree, i, passes = () => true) {
  const chain = [i];
  for (let at = i; ;) {
    const only = tree.firstChild[at];
    if (only < 0 || tree.nextSibling[only] >= 0 || tree.own[at] !== 0 || !passes(at)) return chain;
    chain.push(only);
    at = only;
  }
}

// Its label: the names joined by "/".
export function chainLabel(tree, chain) {
  return chain.map((node) => tree.nameOf(node)).join('/');
}

// The chains of one view, each found once: where the chain from `i` ends
// (the directory a tile or a row of `i` opens) and its label.
export function createChains(tree, passes = () => true) {
  const found = new Map();
  // Most directories start no chain: they are told apart without keeping anything.
  const starts = (i) => {
    const only = tree.firstChild[i];
    return only >= 0 && tree.nextSibling[only] < 0 && tree.own[i] === 0 && passes(i);
  };
  const chainOf = (i) => {
    let chain = found.get(i);
    if (chain === undefined) {
      chain = chainFrom(tree, i, passes);
      found.set(i, chain);
    }
    return chain;
  };
  return {
    endOf: (i) => { if (!starts(i)) return i; const chain = chainOf(i); return chain[chain.length - 1]; },
    labelOf: (i) => (starts(i) ? chainLabel(tree, chainOf(i)) : tree.nameOf(i)),
  };
}
