// The page's header: what the report is, what it does not count, what is
// wrong with it, the tab's title, and in the growth view the legend of the
// colours.
import { legendOf } from './change_colours.mjs';
import { rgbText } from './colours.mjs';
import { exactMinus, groupedBytes, humanBytes, signedBytes, signedHuman } from './numbers.mjs';

const baseName = (f) => (f.baseKnown ? f.base : '(not in the report)');
const sentence = (text) => (text.endsWith('.') ? text : text + '.');
const withHuman = (v) => groupedBytes(v) + ' bytes (' + humanBytes(v) + ')';

export function writeFacts({ data, tree, growth, facts, notCounted, warning }) {
  const r = data.report;
  let text;
  if (growth) {
    const o = data.older;
    const older = growth.olderTotal;
    const newer = tree.count > 0 ? tree.exactBytes(0) : 0;
    const difference = exactMinus(newer, older);
    text = 'Older: ' + o.file + ' (' + o.edition + ', base ' + baseName(o) + '): ' + withHuman(older) +
      '. Newer: ' + r.file + ' (' + r.edition + ', base ' + baseName(r) + '): ' + withHuman(newer) +
      '. Difference: ' + signedBytes(difference) + ' bytes (' + signedHuman(difference) + ').';
  } else {
    text = 'Base directory ' + baseName(r) + ' \u2014 report of ' + r.edition + ' (' + r.file + '), ' + groupedBytes(tree.count) + ' directories';
    if (tree.count > 0) text += ', ' + withHuman(tree.exactBytes(0)) + ', ' + tree.absText(0) + ' % of the drive\u2019s capacity';
    text += '.';
  }
  facts.textContent = text;
  notCounted.textContent = data.texts.notCounted;

  const problems = [];
  const looksEmpty = (f) => { if (f.looksEmpty) problems.push(f.file + ': its base holds 0 bytes and no subdirectory: ' + sentence(data.texts.baseLooksEmpty)); };
  if (growth) looksEmpty(data.older);
  looksEmpty(r);
  if (growth && !data.older.complete) problems.push(data.older.file + ' is incomplete: ' + sentence(data.older.stop));
  if (!r.complete) {
    problems.push((growth ? r.file + ' is incomplete: ' : 'Incomplete report: ') + sentence(r.stop) +
      ' The map shows the directories before it; what the lines after it held is \u201cnot in the report\u201d.');
  }
  if (tree.count === 0) problems.push('The report holds no directory.');
  warning.textContent = problems.join(' ');
  warning.hidden = problems.length === 0;
}

// The tab's title follows the directory shown.
export function writeTitle({ data, tree, growth, current }) {
  const base = baseName(data.report);
  const where = (data.view === 'history' ? 'history of ' : growth ? 'growth of ' : '') + base;
  document.title = (current > 0 ? tree.nameOf(current) + ' \u2014 ' + where : where) + ' \u2014 dirgauge-map';
}

// The legend of the growth view's colours, for the scale of the picture.
export function writeLegend(legend, scale) {
  const swatch = (fill) => {
    const s = document.createElement('span');
    s.className = 'swatch';
    s.style.background = rgbText(fill);
    return s;
  };
  const words = { grown: 'grown', shrunk: 'shrunk', new: 'new' };
  const parts = [];
  const lead = document.createElement('span');
  lead.textContent = scale.largest > 0 ? 'Colour: the change, strongest at \u00b1' + humanBytes(scale.largest) + ':' : 'Colour: the change (none here):';
  parts.push(lead);
  for (const { tone, weak, full } of legendOf(scale)) {
    const item = document.createElement('span');
    item.className = 'key';
    item.append(swatch(weak), swatch(full), document.createTextNode(words[tone]));
    parts.push(item);
  }
  const neutral = document.createElement('span');
  neutral.className = 'key';
  neutral.append(swatch(scale.paint(0).fill),
    document.createTextNode(scale.tiny >= 1 ? 'unchanged or under \u00b1' + humanBytes(Math.ceil(scale.tiny)) : 'unchanged'));
  parts.push(neutral);
  legend.replaceChildren(...parts);
  legend.hidden = false;
}
