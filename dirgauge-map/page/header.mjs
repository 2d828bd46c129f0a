// The page's header: what the report is, what is wrong with it, and the
// breadcrumb of the directory shown.
import { exactMinus, humanBytes, signedBytes, signedHuman } from './numbers.mjs';

const baseName = (f) => (f.baseKnown ? f.base : '(not in the report)');
const sentence = (text) => (text.endsWith('.') ? text : text + '.');

export function writeFacts({ data, tree, growth, facts, warning }) {
  const r = data.report;
  document.title = 'dirgauge-map: ' + (growth ? 'growth of ' : '') + baseName(r);
  let text;
  if (growth) {
    const o = data.older;
    const older = growth.olderTotal;
    const newer = tree.count > 0 ? tree.exactBytes(0) : 0;
    const difference = exactMinus(newer, older);
    text = 'Older: ' + o.file + ' (' + o.edition + ', base ' + baseName(o) + '): ' + older + ' bytes (' + humanBytes(older) +
      '). Newer: ' + r.file + ' (' + r.edition + ', base ' + baseName(r) + '): ' + newer + ' bytes (' + humanBytes(newer) +
      '). Difference: ' + signedBytes(difference) + ' bytes (' + signedHuman(difference) + ').';
  } else {
    text = 'Base directory ' + baseName(r) + ' \u2014 report of ' + r.edition + ' (' + r.file + '), ' + tree.count + ' directories';
    if (tree.count > 0) {
      text += ', ' + tree.exactBytes(0) + ' bytes (' + humanBytes(tree.exactBytes(0)) + '), ' + tree.absText(0) +
        ' % of the drive\u2019s capacity';
    }
    text += '.';
  }
  facts.textContent = text;
  const problems = [];
  if (growth && !data.older.complete) problems.push(data.older.file + ' is incomplete: ' + sentence(data.older.stop));
  if (!r.complete) problems.push((growth ? r.file + ' is incomplete: ' : 'Incomplete report: ') + sentence(r.stop) + ' The map shows the directories before it.');
  if (tree.count === 0) problems.push('The report holds no directory.');
  warning.textContent = problems.join(' ');
  warning.hidden = problems.length === 0;
}

// The path from the base to `current`, each step a button that goes there.
export function writeCrumbs({ tree, nav, current, open }) {
  nav.replaceChildren();
  const chain = [];
  for (let at = current; at >= 0; at = tree.parent[at]) chain.push(at);
  chain.reverse().forEach((node, k) => {
    if (k > 0) { const s = document.createElement('span'); s.textContent = '\\'; nav.append(s); }
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = tree.nameOf(node) === '' ? '(base)' : tree.nameOf(node);
    b.disabled = node === current;
    b.addEventListener('click', () => open(node));
    nav.append(b);
  });
}
