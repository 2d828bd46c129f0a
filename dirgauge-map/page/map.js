'use strict';
// The page of dirgauge-map: a treemap of one report, or of what changed
// between two. Every name reaches the page through textContent or the
// canvas's fillText, never as markup.
(() => {
  const timings = { start: performance.now() };
  const data = JSON.parse(document.getElementById('dg-data').textContent);
  timings.parsed = performance.now();
  const growth = data.view === 'growth';
  const report = data.report;
  const count = data.n;
  const $ = (id) => document.getElementById(id);

  // ---- The tree, rebuilt from its packed columns ----------------------
  // Each column is base64 of varints (seven bits a byte, low bits first).
  // With `signed`, each number is sign and magnitude: 2 x |v| + (v < 0), so
  // that 1 is -0, as the DOS edition prints -0.00. The sign is read from the
  // first byte: past 2^53 the sum below no longer holds the lowest bit.
  function unpack(text, n, signed) {
    const packed = atob(text);
    const out = new Float64Array(n);
    let k = 0, value = 0, scale = 1, negative = false;
    for (let p = 0; p < packed.length; p++) {
      const b = packed.charCodeAt(p);
      if (scale === 1) negative = (b & 1) === 1;
      value += (b & 127) * scale;
      if (b >= 128) { scale *= 128; continue; }
      if (signed) { const m = Math.floor(value / 2); out[k++] = negative ? -m : m; } else out[k++] = value;
      value = 0;
      scale = 1;
    }
    return out;
  }
  // Names in one string, each ended by a line feed: where each begins.
  function starts(text, n) {
    const at = new Int32Array(n + 1);
    let p = 0;
    for (let i = 0; i < n; i++) { at[i] = p; p = text.indexOf('\n', p) + 1; }
    at[n] = p;
    return at;
  }
  const depthOf = unpack(data.depth, count);
  const bytes = unpack(data.bytes, count, true);
  const relHundredths = unpack(data.rel, count, true);
  const absHundredths = unpack(data.abs, count, true);
  const namesText = data.names;
  const nameAt = starts(namesText, count);
  const nameOf = (i) => namesText.slice(nameAt[i], nameAt[i + 1] - 1);
  const parent = new Int32Array(count);
  const firstChild = new Int32Array(count).fill(-1);
  const nextSibling = new Int32Array(count).fill(-1);
  const own = Float64Array.from(bytes);
  {
    // Report order: a directory's parent is the last one seen a level up.
    let above = new Int32Array(64);
    const lastChild = new Int32Array(count).fill(-1);
    for (let i = 0; i < count; i++) {
      const d = depthOf[i];
      if (d >= above.length) { const wider = new Int32Array(above.length * 2); wider.set(above); above = wider; }
      above[d] = i;
      const up = d === 0 ? -1 : above[d - 1];
      parent[i] = up;
      if (up < 0) continue;
      if (lastChild[up] < 0) firstChild[up] = i; else nextSibling[lastChild[up]] = i;
      lastChild[up] = i;
      const left = own[up] - bytes[i];
      own[up] = left > 0 ? left : 0;
    }
  }

  timings.built = performance.now();
  const before = growth ? unpack(data.before, count, true) : null;
  const gone = growth ? data.gone : null;
  const goneBytes = growth ? unpack(gone.bytes, gone.n, true) : null;
  const goneParent = growth ? unpack(gone.parent, gone.n) : null;
  const goneAt = growth ? starts(gone.names, gone.n) : null;
  const goneName = (k) => gone.names.slice(goneAt[k], goneAt[k + 1] - 1);
  const goneOf = new Map();
  if (growth) goneParent.forEach((p, k) => { if (!goneOf.has(p)) goneOf.set(p, []); goneOf.get(p).push(k); });
  const change = (i) => (before[i] < 0 ? bytes[i] : bytes[i] - before[i]);

  // ---- Text for people ----------------------------------------------------
  const units = ['B', 'KiB', 'MiB', 'GiB', 'TiB', 'PiB', 'EiB'];
  function human(n) {
    let v = Math.abs(n), u = 0;
    if (v < 1024) return n + ' B';
    while (v >= 1024 && u < units.length - 1) { v /= 1024; u++; }
    return (n < 0 ? '-' : '') + v.toFixed(1) + ' ' + units[u];
  }
  // A share as the report printed it, from its hundredths.
  function shareText(hundredths, texts, i) {
    const text = texts[i];
    if (text !== undefined) return text;
    const m = Math.abs(hundredths);
    return (hundredths < 0 || Object.is(hundredths, -0) ? '-' : '') + Math.floor(m / 100) + '.' + String(m % 100).padStart(2, '0');
  }
  const rel = (i) => shareText(relHundredths[i], data.relText, i) + ' %';
  const abs = (i) => shareText(absHundredths[i], data.absText, i) + ' %';
  const signed = (n) => (n > 0 ? '+' : n < 0 ? '\u2212' : '\u00b1') + Math.abs(n);
  const signedHuman = (n) => (n > 0 ? '+' : n < 0 ? '\u2212' : '\u00b1') + human(Math.abs(n));
  function pathOf(i) {
    const parts = [];
    for (let at = i; at >= 0; at = parent[at]) parts.push(nameOf(at));
    return parts.reverse().join('\\');
  }
  function describe(i) {
    let text = pathOf(i) + ' \u2014 ' + bytes[i] + ' bytes (' + human(bytes[i]) + '), %rel ' + rel(i) +
      ', %abs ' + abs(i);
    if (growth) text += before[i] < 0 ? ', new' : ', was ' + before[i] + ' bytes, ' + signed(change(i)) + ' (' + signedHuman(change(i)) + ')';
    return text;
  }

  // ---- Children, largest first (or by the size of their change) ----------
  const sortedCache = new Map();
  function children(i) {
    let list = sortedCache.get(i);
    if (list) return list;
    list = [];
    for (let c = firstChild[i]; c >= 0; c = nextSibling[c]) list.push(c);
    list.sort((a, b) => bytes[b] - bytes[a] || a - b);
    sortedCache.set(i, list);
    return list;
  }

  // ---- Where we are: the fragment holds the path below the root ----------
  let current = 0;
  function fragmentOf(i) {
    const parts = [];
    for (let at = i; at > 0; at = parent[at]) parts.push(encodeURIComponent(nameOf(at)));
    return '#/' + parts.reverse().join('/');
  }
  function nodeOfFragment() {
    const hash = location.hash;
    if (!hash.startsWith('#/') || count === 0) return 0;
    let at = 0;
    for (const part of hash.slice(2).split('/')) {
      if (part === '') continue;
      let name;
      try { name = decodeURIComponent(part); } catch (e) { return at; }
      let found = -1;
      for (let c = firstChild[at]; c >= 0; c = nextSibling[c]) if (nameOf(c) === name) { found = c; break; }
      if (found < 0) return at;
      at = found;
    }
    return at;
  }
  function go(i) {
    const fragment = fragmentOf(i);
    if (location.hash === fragment) show(i); else location.hash = fragment;
  }
  function up() { if (current > 0) go(parent[current]); }
  window.addEventListener('hashchange', () => show(nodeOfFragment()));

  // ---- Squarified treemap (Bruls, Huizing, van Wijk) ---------------------
  // items: [{w: weight, ...}] largest first; fills rect exactly.
  function squarify(items, x, y, w, h, out) {
    let total = 0;
    for (const it of items) total += it.w;
    let start = 0;
    while (start < items.length && w > 0 && h > 0 && total > 0) {
      const scale = (w * h) / total;
      const side = Math.min(w, h);
      let rowSum = 0, best = Infinity, end = start;
      let rowMin = Infinity, rowMax = 0;
      while (end < items.length) {
        const a = items[end].w * scale;
        const sum = rowSum + a;
        const mn = Math.min(rowMin, a), mx = Math.max(rowMax, a);
        const worst = Math.max((side * side * mx) / (sum * sum), (sum * sum) / (side * side * mn));
        if (end > start && worst > best) break;
        best = worst; rowSum = sum; rowMin = mn; rowMax = mx; end++;
      }
      const thick = rowSum / side;
      let offset = 0;
      for (let k = start; k < end; k++) {
        const length = (items[k].w * scale) / thick;
        if (w >= h) out.push({ item: items[k], x: x, y: y + offset, w: thick, h: length });
        else out.push({ item: items[k], x: x + offset, y: y, w: length, h: thick });
        offset += length;
      }
      let rowWeight = 0;
      for (let k = start; k < end; k++) rowWeight += items[k].w;
      total -= rowWeight;
      if (w >= h) { x += thick; w -= thick; } else { y += thick; h -= thick; }
      start = end;
    }
  }

  // The items of a directory's rectangle: its subdirectories large enough
  // to show, its own files, and the rest in one piece.
  function itemsOf(i, area) {
    const total = bytes[i];
    const items = [];
    if (!(total > 0)) return items;
    const minWeight = total / area; // one pixel
    let shown = 0;
    for (const c of children(i)) {
      if (bytes[c] < minWeight) break;
      items.push({ node: c, kind: 'dir', w: bytes[c] });
      shown += bytes[c];
    }
    if (own[i] > 0) items.push({ node: i, kind: 'files', w: own[i] });
    const rest = total - shown - own[i];
    if (rest > 0) items.push({ node: i, kind: 'rest', w: rest });
    items.sort((a, b) => b.w - a.w);
    return items;
  }

  // ---- Drawing ------------------------------------------------------------
  const canvas = $('map');
  const context = canvas.getContext('2d');
  let drawn = [];       // every rectangle drawn, deepest last
  let topLevel = [];    // the current directory's own rectangles, for the keyboard and the tests
  let focusIndex = -1;
  let drawCount = 0;
  const maxLevels = 4;

  function colour(rect, branch, level) {
    const item = rect.item;
    if (growth && item.kind === 'dir') {
      const c = change(item.node);
      if (before[item.node] < 0) return 'hsl(275, 55%, ' + (62 - level * 4) + '%)';
      if (c === 0) return 'hsl(0, 0%, ' + (80 - level * 4) + '%)';
      const ratio = Math.min(1, Math.abs(c) / Math.max(1, before[item.node]));
      const light = 78 - 30 * ratio - level * 3;
      return c > 0 ? 'hsl(8, 75%, ' + light + '%)' : 'hsl(205, 65%, ' + light + '%)';
    }
    if (item.kind === 'rest' || growth) return 'hsl(0, 0%, ' + (item.kind === 'rest' ? 86 : 92) + '%)';
    const hue = (branch * 137.508) % 360;
    if (item.kind === 'files') return 'hsl(' + hue + ', 25%, ' + (88 - level * 3) + '%)';
    return 'hsl(' + hue + ', 55%, ' + (70 - level * 7) + '%)';
  }

  function labelOf(rect) {
    const item = rect.item;
    if (item.kind === 'files') return 'files';
    if (item.kind === 'rest') return 'smaller';
    return nameOf(item.node);
  }

  function drawLabel(text, x, y, w, h) {
    if (w < 24 || h < 14) return false;
    let shown = text;
    let width = context.measureText(shown).width;
    if (width > w - 6) {
      const keep = Math.floor(shown.length * (w - 14) / width);
      if (keep < 2) return false;
      shown = shown.slice(0, keep) + '\u2026';
    }
    context.fillText(shown, x + 3, y + 2);
    return true;
  }

  function drawLevel(node, x, y, w, h, level, branch) {
    const rects = [];
    squarify(itemsOf(node, w * h), x, y, w, h, rects);
    rects.forEach((rect, k) => {
      if (rect.w < 1 || rect.h < 1) return;
      const b = level === 0 ? k : branch;
      rect.level = level;
      rect.fill = colour(rect, b, level);
      context.fillStyle = rect.fill;
      context.fillRect(rect.x, rect.y, rect.w, rect.h);
      context.strokeStyle = 'rgba(0,0,0,0.35)';
      context.lineWidth = 1;
      context.strokeRect(rect.x + 0.5, rect.y + 0.5, Math.max(0, rect.w - 1), Math.max(0, rect.h - 1));
      drawn.push(rect);
      if (level === 0) topLevel.push(rect);
      context.fillStyle = '#111';
      const labelled = drawLabel(labelOf(rect), rect.x, rect.y, rect.w, rect.h);
      const head = labelled ? 16 : 2;
      if (rect.item.kind === 'dir' && level + 1 < maxLevels && rect.w > 12 && rect.h > head + 8)
        drawLevel(rect.item.node, rect.x + 2, rect.y + head, rect.w - 4, rect.h - head - 2, level + 1, b);
    });
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth, height = canvas.clientHeight;
    canvas.width = Math.max(1, Math.round(width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, width, height);
    context.font = '12px system-ui, sans-serif';
    context.textBaseline = 'top';
    drawn = [];
    topLevel = [];
    if (count > 0) drawLevel(current, 0, 0, width, height, 0, 0);
    if (focusIndex >= topLevel.length) focusIndex = topLevel.length - 1;
    outlineFocus();
    document.body.dataset.drawn = String(++drawCount);
  }

  function outlineFocus() {
    const rect = topLevel[focusIndex];
    if (!rect || document.activeElement !== canvas) return;
    context.strokeStyle = '#000';
    context.lineWidth = 3;
    context.strokeRect(rect.x + 1.5, rect.y + 1.5, Math.max(0, rect.w - 3), Math.max(0, rect.h - 3));
  }

  function rectAt(x, y) {
    for (let k = drawn.length - 1; k >= 0; k--) {
      const r = drawn[k];
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return r;
    }
    return null;
  }

  function rectText(rect) {
    const item = rect.item;
    if (item.kind === 'dir') return describe(item.node);
    const what = item.kind === 'files' ? 'files directly in ' : 'smaller directories in ';
    return what + pathOf(item.node) + ' \u2014 ' + item.w + ' bytes (' + human(item.w) + ')';
  }

  // ---- The tip and the status line ---------------------------------------
  const tip = $('tip');
  const info = $('info');
  function tell(text) { info.textContent = text; }

  canvas.addEventListener('mousemove', (event) => {
    const box = canvas.getBoundingClientRect();
    const rect = rectAt(event.clientX - box.left, event.clientY - box.top);
    if (!rect) { tip.hidden = true; return; }
    tip.textContent = rectText(rect);
    tip.hidden = false;
    tip.style.left = Math.min(event.clientX + 14, window.innerWidth - tip.offsetWidth - 4) + 'px';
    tip.style.top = Math.min(event.clientY + 14, window.innerHeight - tip.offsetHeight - 4) + 'px';
    tell(rectText(rect));
  });
  canvas.addEventListener('mouseleave', () => { tip.hidden = true; });
  canvas.addEventListener('click', (event) => {
    const box = canvas.getBoundingClientRect();
    const rect = rectAt(event.clientX - box.left, event.clientY - box.top);
    if (!rect || rect.item.node === current) return;
    // Zoom one level: into the current directory's child that holds the spot
    // (a nested directory, or the files of one).
    let target = rect.item.node;
    while (parent[target] >= 0 && parent[target] !== current) target = parent[target];
    if (parent[target] === current && firstChild[target] >= 0) go(target);
    else if (parent[target] === current) tell(describe(target));
  });
  canvas.addEventListener('focus', () => { if (focusIndex < 0 && topLevel.length) focusIndex = 0; draw(); focusTell(); });
  canvas.addEventListener('blur', () => draw());
  function focusTell() { const r = topLevel[focusIndex]; if (r) tell(rectText(r)); }
  canvas.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowRight' || event.key === 'ArrowDown') focusIndex = Math.min(topLevel.length - 1, focusIndex + 1);
    else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') focusIndex = Math.max(0, focusIndex - 1);
    else if (event.key === 'Enter') {
      const r = topLevel[focusIndex];
      if (r && r.item.kind === 'dir' && firstChild[r.item.node] >= 0) { focusIndex = 0; go(r.item.node); }
      event.preventDefault();
      return;
    } else return;
    event.preventDefault();
    draw();
    focusTell();
  });

  document.addEventListener('keydown', (event) => {
    if (event.target === search) return;
    if (event.key === 'Backspace' || event.key === 'Escape') { event.preventDefault(); up(); }
  });

  // ---- The breadcrumb -----------------------------------------------------
  function crumbs() {
    const nav = $('crumbs');
    nav.replaceChildren();
    const chain = [];
    for (let at = current; at >= 0; at = parent[at]) chain.push(at);
    chain.reverse().forEach((node, k) => {
      if (k > 0) { const s = document.createElement('span'); s.textContent = '\\'; nav.append(s); }
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = nameOf(node) === '' ? '(base)' : nameOf(node);
      b.disabled = node === current;
      b.addEventListener('click', () => go(node));
      nav.append(b);
    });
  }

  // ---- The list of the current directory's children (virtualised) -------
  const list = $('list');
  const spacer = $('spacer');
  const rowHeight = 26;
  let rows = [];        // {node, kind: 'dir'|'files'|'gone', w}
  let selected = -1;
  let rowMax = 1;

  function listRows(i) {
    const result = [];
    for (const c of children(i)) result.push({ node: c, kind: 'dir' });
    if (own[i] > 0) result.push({ node: i, kind: 'files' });
    if (growth) {
      for (const k of goneOf.get(i) || []) result.push({ node: k, kind: 'gone' });
      const delta = (r) => (r.kind === 'dir' ? change(r.node) : r.kind === 'gone' ? -goneBytes[r.node] : 0);
      result.sort((a, b) => Math.abs(delta(b)) - Math.abs(delta(a)) || sizeOf(b) - sizeOf(a));
    } else {
      result.sort((a, b) => sizeOf(b) - sizeOf(a));
    }
    return result;
  }
  function sizeOf(r) { return r.kind === 'dir' ? bytes[r.node] : r.kind === 'files' ? own[r.node] : goneBytes[r.node]; }
  function rowDelta(r) { return r.kind === 'dir' ? change(r.node) : r.kind === 'gone' ? -goneBytes[r.node] : 0; }

  function cell(text, className) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    return span;
  }

  function renderRows() {
    const top = list.scrollTop;
    const first = Math.max(0, Math.floor(top / rowHeight) - 5);
    const last = Math.min(rows.length, Math.ceil((top + list.clientHeight) / rowHeight) + 5);
    const fragment = document.createDocumentFragment();
    for (let k = first; k < last; k++) {
      const r = rows[k];
      const row = document.createElement('div');
      row.className = 'row';
      row.id = 'row-' + k;
      row.setAttribute('role', 'option');
      row.dataset.index = String(k);
      row.style.top = (k * rowHeight) + 'px';
      if (k === selected) { row.classList.add('selected'); row.setAttribute('aria-selected', 'true'); }
      const size = sizeOf(r);
      const name = cell(r.kind === 'dir' ? nameOf(r.node) : r.kind === 'files' ? '(files directly here)' : goneName(r.node), 'name');
      const bar = document.createElement('span');
      bar.className = 'bar';
      const barValue = growth ? Math.abs(rowDelta(r)) : size;
      bar.style.width = (100 * barValue / rowMax).toFixed(2) + '%';
      name.append(bar);
      row.append(name);
      if (growth) {
        const d = rowDelta(r);
        row.classList.add(r.kind === 'gone' ? 'gone' : d > 0 ? 'grown' : d < 0 ? 'shrunk' : 'same');
      }
      numbers(r).forEach((text, c) => row.append(cell(text, c === 1 && growth ? 'num change' : 'num')));
      row.addEventListener('click', () => activate(k));
      row.addEventListener('mouseenter', () => tell(rowText(r)));
      fragment.append(row);
    }
    spacer.replaceChildren(fragment);
  }

  // The four numbers of a row as text.
  function numbers(r) {
    const size = sizeOf(r);
    if (growth) {
      return [r.kind === 'gone' ? 'gone' : r.kind === 'dir' && before[r.node] < 0 ? 'new' : String(size), signedHuman(rowDelta(r)),
        r.kind === 'gone' ? human(goneBytes[r.node]) : r.kind === 'dir' && before[r.node] >= 0 ? human(before[r.node]) : '',
        human(size)];
    }
    return [String(size), human(size), r.kind === 'dir' ? rel(r.node) : '', r.kind === 'dir' ? abs(r.node) : ''];
  }

  // Each number column as wide as its widest text in the whole list (a
  // share of the drive's capacity can pass 1000 %, a total 15 digits), the
  // name taking what is left.
  function fitColumns(titles) {
    const fontOf = (element) => { const f = getComputedStyle(element); return f.fontWeight + ' ' + f.fontSize + ' ' + f.fontFamily; };
    context.font = fontOf($('listhead'));
    const widths = titles.slice(1).map((t) => context.measureText(t).width);
    context.font = fontOf(list);
    const longest = [0, 0, 0, 0];
    const widest = (texts) => texts.forEach((t, c) => {
      // Digits are of one width: only the longest texts need measuring.
      if (t.length + 2 < longest[c]) return;
      longest[c] = Math.max(longest[c], t.length);
      widths[c] = Math.max(widths[c], context.measureText(t).width);
    });
    for (const r of rows) widest(numbers(r));
    const columns = 'minmax(0, 1fr) ' + widths.map((w) => Math.ceil(w + 4) + 'px').join(' ');
    $('listhead').style.gridTemplateColumns = columns;
    list.style.setProperty('--columns', columns);
  }

  function rowText(r) {
    if (r.kind === 'dir') return describe(r.node);
    if (r.kind === 'files') return 'files directly in ' + pathOf(r.node) + ' \u2014 ' + own[r.node] + ' bytes (' + human(own[r.node]) + ')';
    return pathOf(goneParent[r.node]) + '\\' + goneName(r.node) + ' \u2014 gone, was ' + goneBytes[r.node] + ' bytes (' + human(goneBytes[r.node]) + ')';
  }

  function activate(k) {
    select(k);
    const r = rows[k];
    if (r && r.kind === 'dir' && firstChild[r.node] >= 0) go(r.node);
  }

  function select(k) {
    if (rows.length === 0) return;
    selected = Math.max(0, Math.min(rows.length - 1, k));
    const top = selected * rowHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + rowHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + rowHeight - list.clientHeight;
    list.setAttribute('aria-activedescendant', 'row-' + selected);
    renderRows();
    tell(rowText(rows[selected]));
  }

  list.addEventListener('scroll', renderRows);
  list.addEventListener('keydown', (event) => {
    const page = Math.max(1, Math.floor(list.clientHeight / rowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    if (event.key in moves) select((selected < 0 ? 0 : selected + moves[event.key]) - (selected < 0 && moves[event.key] > 0 ? 1 : 0));
    else if (event.key === 'Home') select(0);
    else if (event.key === 'End') select(rows.length - 1);
    else if (event.key === 'Enter') { if (selected >= 0) activate(selected); }
    else return;
    event.preventDefault();
  });

  function showList() {
    rows = listRows(current);
    rowMax = 1;
    for (const r of rows) rowMax = Math.max(rowMax, growth ? Math.abs(rowDelta(r)) : sizeOf(r));
    selected = -1;
    list.removeAttribute('aria-activedescendant');
    spacer.style.height = (rows.length * rowHeight) + 'px';
    list.scrollTop = 0;
    const head = $('listhead');
    head.replaceChildren();
    const titles = growth ? ['directory', 'bytes now', 'change', 'before', 'now'] : ['directory', 'bytes', '', '%rel', '%abs'];
    for (const t of titles) head.append(cell(t, 'num'));
    head.firstChild.className = '';
    fitColumns(titles);
    renderRows();
  }

  // ---- Search: paths containing the text, largest first -------------------
  const search = $('search');
  const results = $('results');
  let lowerNames = null;
  let searchTimer = 0;
  // Directories whose own name holds the text: one search through all the
  // names at once, each hit mapped to its directory by where it lies.
  function nameHits(wanted) {
    const hit = new Uint8Array(count);
    if (lowerNames === null) lowerNames = namesText.toLowerCase();
    if (lowerNames.length === namesText.length) {
      let node = 0;
      for (let p = lowerNames.indexOf(wanted); p >= 0; p = lowerNames.indexOf(wanted, p + 1)) {
        while (nameAt[node + 1] <= p) node++;
        hit[node] = 1;
      }
    } else {
      // Lower case changed some lengths: name by name.
      for (let i = 0; i < count; i++) hit[i] = nameOf(i).toLowerCase().includes(wanted) ? 1 : 0;
    }
    return hit;
  }
  function find(text) {
    const wanted = text.toLowerCase();
    const found = [];
    if (wanted.includes('\\')) {
      // A path holds the text when the path above it does, or when the text
      // ends in its last name and so begins in the last few characters
      // above it: only those are kept, not whole paths (a chain of
      // thousands of levels would make that quadratic).
      const keep = wanted.length - 1;
      const tails = [];
      const hit = new Uint8Array(count);
      for (let i = 0; i < count; i++) {
        const d = depthOf[i];
        const name = nameOf(i).toLowerCase();
        const p = d === 0 ? name : tails[d - 1] + '\\' + name;
        tails[d] = p.length > keep ? p.slice(p.length - keep) : p;
        hit[i] = (parent[i] >= 0 && hit[parent[i]]) || p.includes(wanted) ? 1 : 0;
        if (hit[i]) found.push(i);
      }
    } else {
      // A path holds the text when its own name or one above it does.
      const hit = nameHits(wanted);
      for (let i = 0; i < count; i++) {
        if (!hit[i] && parent[i] >= 0 && hit[parent[i]]) hit[i] = 1;
        if (hit[i]) found.push(i);
      }
    }
    found.sort((a, b) => bytes[b] - bytes[a] || a - b);
    return found;
  }

  function showResults() {
    const text = search.value;
    results.replaceChildren();
    if (text === '') return;
    const found = find(text);
    const shown = found.slice(0, 100);
    for (const i of shown) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = human(bytes[i]) + '  ' + pathOf(i);
      b.title = describe(i);
      b.addEventListener('click', () => go(i));
      b.addEventListener('focus', () => tell(describe(i)));
      results.append(b);
    }
    const note = document.createElement('p');
    note.textContent = found.length === 0 ? 'No directory path contains that text.' :
      found.length > shown.length ? found.length + ' directories; the ' + shown.length + ' largest are shown.' : found.length + ' found.';
    results.append(note);
  }
  search.addEventListener('input', () => { clearTimeout(searchTimer); searchTimer = setTimeout(showResults, 120); });
  search.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { clearTimeout(searchTimer); showResults(); const b = results.querySelector('button'); if (b) b.focus(); }
    if (event.key === 'Escape') { search.value = ''; showResults(); }
  });

  // ---- The header facts ---------------------------------------------------
  function facts() {
    const r = report;
    const baseName = (f) => (f.baseKnown ? f.base : '(not in the report)');
    document.title = 'dirgauge-map: ' + (growth ? 'growth of ' : '') + baseName(r);
    let text;
    if (growth) {
      const o = data.older;
      const newer = count > 0 ? bytes[0] : 0;
      text = 'Older: ' + o.file + ' (' + o.edition + ', base ' + baseName(o) + '): ' + o.total + ' bytes (' + human(o.total) +
        '). Newer: ' + r.file + ' (' + r.edition + ', base ' + baseName(r) + '): ' + newer + ' bytes (' + human(newer) +
        '). Difference: ' + signed(newer - o.total) + ' bytes (' + signedHuman(newer - o.total) + ').';
    } else {
      text = 'Base directory ' + baseName(r) + ' \u2014 report of ' + r.edition + ' (' + r.file + '), ' + count + ' directories';
      if (count > 0) text += ', ' + bytes[0] + ' bytes (' + human(bytes[0]) + '), ' + abs(0) + ' of the drive\u2019s capacity';
      text += '.';
    }
    $('facts').textContent = text;
    const problems = [];
    const sentence = (text) => (text.endsWith('.') ? text : text + '.');
    if (growth && !data.older.complete) problems.push(data.older.file + ' is incomplete: ' + sentence(data.older.stop));
    if (!r.complete) problems.push((growth ? r.file + ' is incomplete: ' : 'Incomplete report: ') + sentence(r.stop) + ' The map shows the directories before it.');
    if (count === 0) problems.push('The report holds no directory.');
    const warning = $('warning');
    warning.textContent = problems.join(' ');
    warning.hidden = problems.length === 0;
  }

  // ---- Showing a directory ------------------------------------------------
  function show(i) {
    current = count === 0 ? 0 : Math.max(0, Math.min(count - 1, i));
    focusIndex = document.activeElement === canvas ? 0 : -1;
    tip.hidden = true;
    if (count > 0) {
      crumbs();
      showList();
      tell(describe(current));
    }
    draw();
  }

  // For tests and for scripts that drive the page: what is drawn, read only.
  window.dirgaugeMap = Object.freeze({
    current: () => current,
    path: (i) => pathOf(i),
    bytes: (i) => bytes[i],
    layout: () => topLevel.map((r) => ({ node: r.item.node, kind: r.item.kind, weight: r.item.w, x: r.x, y: r.y, w: r.w, h: r.h, colour: r.fill })),
    canvasSize: () => ({ w: canvas.clientWidth, h: canvas.clientHeight }),
    timings: () => Object.assign({}, timings),
    // In the growth view: how many directories below the base grew, shrank,
    // stayed the same or are new, and how many are listed as gone.
    changes: () => {
      if (!growth) return null;
      const counted = { grown: 0, shrunk: 0, same: 0, new: 0, gone: gone.n };
      for (let i = 1; i < count; i++) {
        const c = change(i);
        counted[before[i] < 0 ? 'new' : c > 0 ? 'grown' : c < 0 ? 'shrunk' : 'same']++;
      }
      return counted;
    },
  });

  facts();
  window.addEventListener('resize', () => { draw(); renderRows(); });
  show(nodeOfFragment());
  timings.drawn = performance.now();
})();
