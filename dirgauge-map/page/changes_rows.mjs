// The largest changes anywhere as rows of the list: each change once, at
// the directory that holds it (the program finds them; see the data's
// "changes"), largest first, coloured against the largest of them.
//
// `changes` gives the rows: count, kind(k) ('files', 'new' or 'gone'),
// change(k) as a double and exactChange(k); `place(k)` says where row k
// is: {name, before, after (exact bytes, or undefined), holder (the
// directory to open), key (its row there), describe}.
import { createChangeScale } from './change_colours.mjs';
import { rgbText } from './colours.mjs';
import { exactMinus, humanBytes, signedHuman } from './numbers.mjs';
import { kWidestHuman } from './directory_rows.mjs';

export function createChangesSource({ changes, place, go }) {
  const largest = changes.count > 0 ? Math.abs(changes.change(0)) : 0;
  const scale = createChangeScale(largest);
  const human = (v) => (v === undefined ? '' : humanBytes(v));
  return {
    count: changes.count,
    titles: ['largest changes anywhere', 'change', 'before', 'after'],
    changeColumn: 0,
    droppable: [2, 1],
    samples: () => ['+' + kWidestHuman, kWidestHuman, kWidestHuman],
    row(k) {
      const where = place(k);
      const painted = scale.paint(changes.change(k), changes.kind(k) === 'new', changes.exactChange(k));
      return {
        name: where.name,
        cells: [signedHuman(changes.exactChange(k)), human(where.before), human(where.after)],
        className: changes.kind(k) + ' ' + painted.tone,
        swatch: rgbText(painted.fill),
        bar: largest > 0 ? Math.abs(changes.change(k)) / largest : 0,
      };
    },
    describe: (k) => place(k).describe,
    activate(k) { const where = place(k); go(where.holder, where.key); },
    key: () => null,
    scale,
  };
}

// Where the growth view's rows are: the paths below the base, as the
// report joins them.
export function growthPlaces({ tree, growth, texts }) {
  const below = (i) => (i === 0 ? '(the base)' : tree.pathOf(i).slice(tree.nameOf(0).length + 1));
  const rows = growth.largestChanges;
  return (k) => {
    const at = rows.at(k);
    const kind = rows.kind(k);
    if (kind === 'files') {
      const after = tree.exactOwn(at);
      return {
        name: below(at) + ' (own files)', after, before: exactMinus(after, rows.exactChange(k)),
        holder: at, key: { node: at, kind: tree.isCut(at) ? 'cut' : 'files' }, describe: texts.tileText({ kind: 'files', node: at }),
      };
    }
    if (kind === 'new') {
      const up = tree.parent[at];
      return {
        name: below(at) + growth.dirNote(at), before: undefined, after: tree.exactBytes(at),
        holder: up < 0 ? 0 : up, key: { node: at, kind: 'dir' }, describe: texts.describe(at),
      };
    }
    const up = growth.goneParent[at];
    return {
      name: (up === 0 ? '' : below(up) + '\\') + growth.goneName(at) + growth.goneNote(at), before: growth.exactGoneBytes(at), after: undefined,
      holder: up, key: { node: at, kind: 'gone' }, describe: texts.goneText(at),
    };
  };
}
