// The list of the current directory's children, largest first (in the
// growth view: largest change first), drawn only where it is in view.
import { humanBytes, isNegative, isPositive, signedHuman } from './numbers.mjs';

const kRowHeight = 26;

// `measure`: a canvas context to measure text with (the map's: making one
// costs more than the measuring).
export function createListView({ tree, growth, texts, list, spacer, head, measure, tell, open }) {
  let rows = [];  // {node, kind: 'dir'|'files'|'gone'}
  let selected = -1;
  let rowMax = 1;

  function sizeOf(r) { return r.kind === 'dir' ? tree.bytes[r.node] : r.kind === 'files' ? tree.own[r.node] : growth.goneBytes[r.node]; }
  function exactSizeOf(r) {
    return r.kind === 'dir' ? tree.exactBytes(r.node) : r.kind === 'files' ? tree.exactOwn(r.node) : growth.exactGoneBytes(r.node);
  }
  function rowDelta(r) { return r.kind === 'dir' ? growth.change(r.node) : r.kind === 'gone' ? -growth.goneBytes[r.node] : 0; }
  function exactRowDelta(r) {
    return r.kind === 'dir' ? growth.exactChange(r.node) : r.kind === 'gone' ? -growth.exactGoneBytes(r.node) : 0;
  }

  function listRows(i) {
    const result = [];
    for (const c of tree.children(i)) result.push({ node: c, kind: 'dir' });
    if (tree.own[i] > 0) result.push({ node: i, kind: 'files' });
    if (growth) {
      for (const k of growth.goneIn(i)) result.push({ node: k, kind: 'gone' });
      result.sort((a, b) => Math.abs(rowDelta(b)) - Math.abs(rowDelta(a)) || sizeOf(b) - sizeOf(a));
    } else {
      result.sort((a, b) => sizeOf(b) - sizeOf(a));
    }
    return result;
  }

  // The four numbers of a row as text.
  function numbers(r) {
    const size = exactSizeOf(r);
    if (growth) {
      const isNew = r.kind === 'dir' && growth.isNew(r.node);
      return [r.kind === 'gone' ? 'gone' : isNew ? 'new' : String(size), signedHuman(exactRowDelta(r)),
        r.kind === 'gone' ? humanBytes(size) : r.kind === 'dir' && !isNew ? humanBytes(growth.exactBefore(r.node)) : '',
        humanBytes(size)];
    }
    return [String(size), humanBytes(size), r.kind === 'dir' ? tree.relText(r.node) + ' %' : '',
      r.kind === 'dir' ? tree.absText(r.node) + ' %' : ''];
  }

  function cell(text, className) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    return span;
  }

  function stateOf(r) {
    if (r.kind === 'gone') return 'gone';
    const d = exactRowDelta(r);
    return isPositive(d) ? 'grown' : isNegative(d) ? 'shrunk' : 'same';
  }

  function render() {
    const top = list.scrollTop;
    const first = Math.max(0, Math.floor(top / kRowHeight) - 5);
    const last = Math.min(rows.length, Math.ceil((top + list.clientHeight) / kRowHeight) + 5);
    const fragment = document.createDocumentFragment();
    for (let k = first; k < last; k++) {
      const r = rows[k];
      const row = document.createElement('div');
      row.className = 'row';
      row.id = 'row-' + k;
      row.setAttribute('role', 'option');
      row.dataset.index = String(k);
      row.style.top = (k * kRowHeight) + 'px';
      if (k === selected) { row.classList.add('selected'); row.setAttribute('aria-selected', 'true'); }
      const name = cell(r.kind === 'dir' ? tree.nameOf(r.node) : r.kind === 'files' ? '(files directly here)' : growth.goneName(r.node), 'name');
      const bar = document.createElement('span');
      bar.className = 'bar';
      const barValue = growth ? Math.abs(rowDelta(r)) : sizeOf(r);
      bar.style.width = (100 * barValue / rowMax).toFixed(2) + '%';
      name.append(bar);
      row.append(name);
      if (growth) row.classList.add(stateOf(r));
      numbers(r).forEach((text, c) => row.append(cell(text, c === 1 && growth ? 'num change' : 'num')));
      row.addEventListener('click', () => activate(k));
      row.addEventListener('mouseenter', () => tell(texts.rowText(r)));
      fragment.append(row);
    }
    spacer.replaceChildren(fragment);
  }

  // Each number column as wide as its widest text in the whole list (a
  // share of the drive's capacity can pass 1000 %, a total 15 digits), the
  // name taking what is left.
  function fitColumns(titles) {
    const fontOf = (element) => { const f = getComputedStyle(element); return f.fontWeight + ' ' + f.fontSize + ' ' + f.fontFamily; };
    measure.font = fontOf(head);
    const widths = titles.slice(1).map((t) => measure.measureText(t).width);
    measure.font = fontOf(list);
    const longest = [0, 0, 0, 0];
    const widest = (texts) => texts.forEach((t, c) => {
      // Digits are of one width: only the longest texts need measuring.
      if (t.length + 2 < longest[c]) return;
      longest[c] = Math.max(longest[c], t.length);
      widths[c] = Math.max(widths[c], measure.measureText(t).width);
    });
    for (const r of rows) widest(numbers(r));
    const columns = 'minmax(0, 1fr) ' + widths.map((w) => Math.ceil(w + 4) + 'px').join(' ');
    head.style.gridTemplateColumns = columns;
    list.style.setProperty('--columns', columns);
  }

  function activate(k) {
    select(k);
    const r = rows[k];
    if (r && r.kind === 'dir' && tree.firstChild[r.node] >= 0) open(r.node);
  }

  function select(k) {
    if (rows.length === 0) return;
    selected = Math.max(0, Math.min(rows.length - 1, k));
    const top = selected * kRowHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + kRowHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + kRowHeight - list.clientHeight;
    list.setAttribute('aria-activedescendant', 'row-' + selected);
    render();
    tell(texts.rowText(rows[selected]));
  }

  list.addEventListener('scroll', render);
  list.addEventListener('keydown', (event) => {
    const page = Math.max(1, Math.floor(list.clientHeight / kRowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    if (event.key in moves) select((selected < 0 ? 0 : selected + moves[event.key]) - (selected < 0 && moves[event.key] > 0 ? 1 : 0));
    else if (event.key === 'Home') select(0);
    else if (event.key === 'End') select(rows.length - 1);
    else if (event.key === 'Enter') { if (selected >= 0) activate(selected); }
    else return;
    event.preventDefault();
  });

  return {
    render,
    show(node) {
      rows = listRows(node);
      rowMax = 1;
      for (const r of rows) rowMax = Math.max(rowMax, growth ? Math.abs(rowDelta(r)) : sizeOf(r));
      selected = -1;
      list.removeAttribute('aria-activedescendant');
      spacer.style.height = (rows.length * kRowHeight) + 'px';
      list.scrollTop = 0;
      head.replaceChildren();
      const titles = growth ? ['directory', 'bytes now', 'change', 'before', 'now'] : ['directory', 'bytes', '', '%rel', '%abs'];
      for (const t of titles) head.append(cell(t, 'num'));
      head.firstChild.className = '';
      fitColumns(titles);
      render();
    },
  };
}
