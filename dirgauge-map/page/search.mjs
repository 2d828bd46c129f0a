// Finding directories whose path holds a text: case does not matter, and
// "/" and "\" are the same separator (a report joins its names with "\",
// a person on a POSIX host types "/").

const folded = (text) => text.toLowerCase().replaceAll('/', '\\');

// A search over one tree; the names are folded once, at the first search.
export function createFinder(tree) {
  let foldedNames = null;

  // Directories whose own name holds the text: one search through all the
  // names at once, each hit mapped to its directory by where it lies.
  function nameHits(wanted) {
    const hit = new Uint8Array(tree.count);
    if (foldedNames === null) foldedNames = folded(tree.names);
    if (foldedNames.length === tree.names.length) {
      let node = 0;
      for (let p = foldedNames.indexOf(wanted); p >= 0; p = foldedNames.indexOf(wanted, p + 1)) {
        while (tree.nameAt[node + 1] <= p) node++;
        hit[node] = 1;
      }
    } else {
      // Lower case changed some lengths: name by name.
      for (let i = 0; i < tree.count; i++) hit[i] = folded(tree.nameOf(i)).includes(wanted) ? 1 : 0;
    }
    return hit;
  }

  // A path holds the text when the path above it does, or when the text
  // ends in its last name and so begins in the last few characters above
  // it: only those are kept, not whole paths (a chain of thousands of
  // levels would make that quadratic).
  function pathHits(wanted) {
    const keep = wanted.length - 1;
    const depth = tree.depths();
    const tails = [];
    const hit = new Uint8Array(tree.count);
    for (let i = 0; i < tree.count; i++) {
      const d = depth[i];
      const name = folded(tree.nameOf(i));
      const p = d === 0 ? name : tails[d - 1] + '\\' + name;
      tails[d] = p.length > keep ? p.slice(p.length - keep) : p;
      const up = tree.parent[i];
      hit[i] = (up >= 0 && hit[up]) || p.includes(wanted) ? 1 : 0;
    }
    return hit;
  }

  // Every directory whose path holds `text`, largest first, ties in report
  // order.
  return function find(text) {
    const wanted = folded(text);
    const found = [];
    let hit;
    if (wanted.includes('\\')) {
      hit = pathHits(wanted);
    } else {
      // A path holds the text when its own name or one above it does.
      hit = nameHits(wanted);
      for (let i = 0; i < tree.count; i++) if (!hit[i] && tree.parent[i] >= 0 && hit[tree.parent[i]]) hit[i] = 1;
    }
    for (let i = 0; i < tree.count; i++) if (hit[i]) found.push(i);
    found.sort((a, b) => tree.bytes[b] - tree.bytes[a] || a - b);
    return found;
  };
}

// What the map marks for the directories found: each hit, and each
// directory with a hit somewhere below it (a tile too deep to be drawn
// is marked on the tile that holds it). Each directory is marked once, so
// this is linear however deep the tree.
export function hitMarks(tree, found) {
  const hit = new Uint8Array(tree.count);
  const within = new Uint8Array(tree.count);
  for (const i of found) {
    hit[i] = 1;
    for (let at = tree.parent[i]; at >= 0 && !within[at]; at = tree.parent[at]) within[at] = 1;
  }
  return { hit, within };
}
