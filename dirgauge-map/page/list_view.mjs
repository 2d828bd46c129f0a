// A list of rows drawn only where it is in view, with its column titles.
// What it lists comes from a source (the current directory's rows, the
// largest changes anywhere):
//   count                        how many rows
//   titles                       the columns' titles, the name's first
//   samples()                    for each number column, its widest text
//   droppable                    number columns that may go, first to go first,
//                                where the names would get too little room
//   row(k)                       {name, cells, className, swatch (an rgb text or undefined), bar (0 to 1),
//                                 line (an element drawn at the name's end, or undefined)}
//   describe(k)                  the sentence for the status line
//   activate(k)                  what Enter or a click does
//   key(k)                       {node, kind}: the tile the row stands for, or null
import { fitColumns } from './columns_fit.mjs';

const kRowHeight = 26;

// `measure(font)`: a function that measures text in that font.
export function createListView({ list, spacer, head, measureIn, tell, onHover }) {
  let source = null;
  let selected = -1;
  let marked = null;  // the key of the tile under the pointer on the map
  let shown = [];     // the number columns shown, by their index in the source's

  function cell(text, className) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    return span;
  }

  const sameKey = (a, b) => a && b && a.node === b.node && a.kind === b.kind;

  function render() {
    if (!source) return;
    const top = list.scrollTop;
    const first = Math.max(0, Math.floor(top / kRowHeight) - 5);
    const last = Math.min(source.count, Math.ceil((top + list.clientHeight) / kRowHeight) + 5);
    const fragment = document.createDocumentFragment();
    for (let k = first; k < last; k++) {
      const r = source.row(k);
      const row = document.createElement('div');
      row.className = 'row' + (r.className ? ' ' + r.className : '');
      row.id = 'row-' + k;
      row.setAttribute('role', 'option');
      row.dataset.index = String(k);
      row.style.top = (k * kRowHeight) + 'px';
      if (k === selected) { row.classList.add('selected'); row.setAttribute('aria-selected', 'true'); }
      if (sameKey(marked, source.key(k))) row.classList.add('marked');
      const name = cell('', 'name');
      if (r.swatch) {
        const swatch = cell('', 'swatch');
        swatch.style.background = r.swatch;
        name.append(swatch);
      }
      name.append(document.createTextNode(r.name));
      const bar = document.createElement('span');
      bar.className = 'bar';
      bar.style.width = (100 * r.bar).toFixed(2) + '%';
      name.append(bar);
      if (r.line) { name.classList.add('lined'); name.append(r.line); }
      row.append(name);
      for (const c of shown) row.append(cell(r.cells[c], 'num' + (c === source.changeColumn ? ' change' : '')));
      row.addEventListener('click', () => activate(k));
      row.addEventListener('mouseenter', () => { tell(source.describe(k)); onHover(source.key(k)); });
      row.addEventListener('mouseleave', () => onHover(null));
      fragment.append(row);
    }
    spacer.replaceChildren(fragment);
  }

  // The columns as wide as their widest texts; where the names would get
  // less than their share of the list, the droppable columns go.
  function layColumns() {
    const headFont = fontOf(head), rowFont = fontOf(list);
    const fit = fitColumns({
      titles: source.titles.slice(1), samples: source.samples(), droppable: source.droppable,
      width: list.clientWidth - 16, measureTitle: measureIn(headFont), measureText: measureIn(rowFont),
    });
    shown = fit.shown;
    head.replaceChildren();
    head.append(cell(source.titles[0], ''));
    for (const c of shown) head.append(cell(source.titles[c + 1], 'num'));
    const columns = 'minmax(0, 1fr) ' + fit.widths.map((w) => Math.ceil(w + 4) + 'px').join(' ');
    head.style.gridTemplateColumns = columns;
    list.style.setProperty('--columns', columns);
  }

  const fonts = new Map();
  function fontOf(element) {
    if (!fonts.has(element)) {
      const f = getComputedStyle(element);
      fonts.set(element, f.fontWeight + ' ' + f.fontSize + ' ' + f.fontFamily);
    }
    return fonts.get(element);
  }

  function activate(k) {
    select(k);
    source.activate(k);
  }

  function select(k) {
    if (!source || source.count === 0) return;
    selected = Math.max(0, Math.min(source.count - 1, k));
    const top = selected * kRowHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + kRowHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + kRowHeight - list.clientHeight;
    list.setAttribute('aria-activedescendant', 'row-' + selected);
    render();
    tell(source.describe(selected));
  }

  list.addEventListener('scroll', render);
  list.addEventListener('keydown', (event) => {
    const page = Math.max(1, Math.floor(list.clientHeight / kRowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    if (event.key in moves) select((selected < 0 ? 0 : selected + moves[event.key]) - (selected < 0 && moves[event.key] > 0 ? 1 : 0));
    else if (event.key === 'Home') select(0);
    else if (event.key === 'End') select(source.count - 1);
    else if (event.key === 'Enter') { if (selected >= 0) activate(selected); }
    else return;
    event.preventDefault();
  });

  return {
    // A new source, scrolled to its top.
    show(newSource) {
      source = newSource;
      selected = -1;
      list.removeAttribute('aria-activedescendant');
      spacer.style.height = (source.count * kRowHeight) + 'px';
      list.scrollTop = 0;
      layColumns();
      render();
    },
    // The same source again, its rows perhaps coloured anew.
    refresh() { render(); },
    // After a change of size: the columns again.
    resize() { if (source) { layColumns(); render(); } },
    // Marks the row of a tile (null: none).
    mark(key) { marked = key; render(); },
    // Selects the row of a tile, when the source has it.
    selectKey(key) {
      for (let k = 0; k < source.count; k++) if (sameKey(source.key(k), key)) { select(k); return; }
    },
  };
}
