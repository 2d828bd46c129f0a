// A chain of single children (a/b/c, each holding nothing but the next) is
// one step for a person: it folds into one tile that opens at its end.

// The chain that starts at `i`: `i` and, while a directory has no files of
// its own and exactly one subdirectory, that subdirectory. Never shorter
// than [i]; a loop, not a recursion, for chains of tens of thousands.
export function chainFrom(tree, i) {
  const chain = [i];
  for (let at = i; ;) {
    const only = tree.firstChild[at];
    if (only < 0 || tree.nextSibling[only] >= 0 || tree.own[at] !== 0) return chain;
    chain.push(only);
    at = only;
  }
}

// Its label: the names joined by "/".
export function chainLabel(tree, chain) {
  return chain.map((node) => tree.nameOf(node)).join('/');
}
