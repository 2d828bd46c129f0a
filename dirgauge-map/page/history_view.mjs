// What the history page adds to the growth view of its first and last
// report: each row's small line of its bytes in every report, a larger one
// of the directory shown or pointed at, labelled with the reports' dates,
// the change per day in the largest changes, and its facts.
import { kWidestHuman } from './directory_rows.mjs';
import { kAbsent, perDay } from './history_series.mjs';
import { lineElement, reportAt } from './history_lines.mjs';
import { exactMinus, groupedBytes, humanBytes, signedBytes, signedHuman } from './numbers.mjs';

const kRowLine = { width: 60, height: 18 };
const kPanelHeight = 34;

export function createHistoryView({ history, tree, tell, panelAfter, facts, warning }) {
  const { series, labels, days } = history;
  const last = series.reports - 1;

  // ---- the line of the directory shown, or of the one pointed at ----------
  const panel = document.createElement('div');
  panel.id = 'history-line';
  const what = document.createElement('p');
  what.className = 'what';
  const plot = document.createElement('div');
  plot.className = 'plot';
  const dates = document.createElement('p');
  dates.className = 'dates';
  const firstDate = document.createElement('span');
  const lastDate = document.createElement('span');
  firstDate.textContent = labels[0].short;
  lastDate.textContent = labels[last].short;
  dates.append(firstDate, lastDate);
  panel.append(what, plot, dates);
  panelAfter.after(panel);

  let shown = null;    // {node, kind} of the directory shown
  let pointed = null;  // of the row or tile under the pointer
  let drawnWidth = 0;

  const valueOf = (key, k) => {
    if (key.kind === 'files') return series.exactOwn(k, history.unionOfKey(key));
    return series.exactTotal(k, history.unionOfKey(key));
  };
  const nameOfKey = (key) => {
    if (key.kind === 'gone') return tree.pathOf(history.growth.goneParent[key.node]) + '\\' + history.growth.goneName(key.node);
    return (key.kind === 'files' ? 'files directly in ' : '') + tree.pathOf(key.node);
  };
  const sizeText = (v) => (v === kAbsent ? 'not in the report' : humanBytes(v));

  function render() {
    const key = pointed || shown;
    if (!key) return;
    const values = history.seriesOfKey(key);
    const note = history.noteOfKey(key);
    what.textContent = 'In each report: ' + nameOfKey(key) + ' \u2014 ' + sizeText(valueOf(key, 0)) + ' \u2192 ' +
      sizeText(valueOf(key, last)) + (note ? ' (' + note + ')' : '');
    drawnWidth = plot.clientWidth;
    const line = lineElement(values, Math.max(40, drawnWidth), kPanelHeight, 'line');
    if (line) plot.replaceChildren(line); else plot.replaceChildren();
    panel.dataset.key = key.kind + ' ' + key.node;
  }
  new ResizeObserver(() => { if (plot.clientWidth !== drawnWidth) render(); }).observe(plot);
  plot.addEventListener('mousemove', (event) => {
    const key = pointed || shown;
    if (!key) return;
    const k = reportAt(event.clientX - plot.getBoundingClientRect().left, plot.clientWidth, series.reports, 2);
    const v = valueOf(key, k);
    tell(labels[k].long + ': ' + nameOfKey(key) + ' \u2014 ' + (v === kAbsent ? 'not in the report' : groupedBytes(v) + ' bytes (' + humanBytes(v) + ')'));
  });

  // ---- a line on each row -----------------------------------------------------
  const withLine = (r, key) => {
    const values = key && history.seriesOfKey(key);
    if (values) r.line = lineElement(values, kRowLine.width, kRowLine.height, 'line');
    return r;
  };

  // The largest changes: where each row is, and its change per day.
  const rows = history.growth.largestChanges;
  const keyOfChange = (k) => ({ node: rows.at(k), kind: rows.kind(k) === 'new' ? 'dir' : rows.kind(k) });

  return {
    directoryRows(source) {
      return Object.assign({}, source, { row: (k) => withLine(source.row(k), source.key(k)) });
    },
    changes(source) {
      if (days === null) return Object.assign({}, source, { row: (k) => withLine(source.row(k), keyOfChange(k)) });
      return Object.assign({}, source, {
        titles: [...source.titles, 'per day'],
        samples: () => [...source.samples(), '+' + kWidestHuman],
        droppable: [source.droppable[0], source.titles.length - 1, ...source.droppable.slice(1)],
        row(k) {
          const r = withLine(source.row(k), keyOfChange(k));
          r.cells = [...r.cells, signedHuman(perDay(rows.exactChange(k), days))];
          return r;
        },
      });
    },
    // The directory shown, and what the pointer is on (null: nothing).
    show(current) { shown = { node: current, kind: 'dir' }; render(); },
    // Only a directory, its own files or a gone one has bytes in every
    // report ('cut' and 'rest' tiles have none of their own).
    point(key) { pointed = key && ['dir', 'files', 'gone'].includes(key.kind) ? key : null; render(); },
    writeFacts() { writeHistoryFacts({ history, tree, facts, warning }); },
  };
}

function writeHistoryFacts({ history, tree, facts, warning }) {
  const { reports, labels, days, series } = history;
  const last = reports.length - 1;
  const r = reports[last];
  const then = series.exactTotal(0, 0);
  const now = tree.count > 0 ? tree.exactBytes(0) : 0;
  const change = exactMinus(now, then);
  const withHuman = (v) => groupedBytes(v) + ' bytes (' + humanBytes(v) + ')';
  let text = 'History of ' + reports.length + ' reports of ' + (r.baseKnown ? r.base : 'a base not in the report') + ' (' + r.edition +
    '): from ' + labels[0].short + ' (' + reports[0].file + ') to ' + labels[last].short + ' (' + r.file + ')';
  text += days === null ? ', the reports\u2019 times not all known' : ', ' + Math.round(days * 10) / 10 + ' days';
  text += '. Then ' + withHuman(then) + ', now ' + withHuman(now) + ': ' + signedBytes(change) + ' bytes (' + signedHuman(change) + ')';
  if (days !== null) text += ', ' + signedHuman(perDay(change, days)) + ' per day';
  facts.textContent = text + '.';
  // The newest report's problems are told already; those of the others too.
  const problems = [];
  reports.slice(0, last).forEach((o, k) => { if (!o.complete) problems.push(labels[k].long + ', ' + o.file + ', is incomplete: ' + o.stop); });
  if (problems.length) {
    warning.textContent = (warning.hidden ? '' : warning.textContent + ' ') + problems.join(' ');
    warning.hidden = false;
  }
}
