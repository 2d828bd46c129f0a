'use strict';
// The page of dirgauge-map: a treemap of one report, or of what changed
// between two. Every name reaches the page through textContent or the
// canvas's fillText, never as markup.
(() => {
  const data = JSON.parse(document.getElementById('dg-data').textContent);
  const growth = data.view === 'growth';
  const report = data.report;
  const count = data.n;
  const $ = (id) => document.getElementById(id);

  // ---- The tree, rebuilt from its arrays --------------------------------
  const bytes = Float64Array.from(data.bytes);
  const rel = data.rel;
  const abs = data.abs;
  const names = data.names.split('\n');
  const parent = new Int32Array(count);
  const firstChild = new Int32Array(count).fill(-1);
  const nextSibling = new Int32Array(count).fill(-1);
  const own = Float64Array.from(bytes);
  {
    const ancestors = [];
    const lastChild = new Int32Array(count).fill(-1);
    for (let i = 0; i < count; i++) {
      const d = data.depth[i];
      ancestors.length = d;
      const up = d === 0 ? -1 : ancestors[d - 1];
      ancestors.push(i);
      parent[i] = up;
      if (up < 0) continue;
      if (lastChild[up] < 0) firstChild[up] = i; else nextSibling[lastChild[up]] = i;
      lastChild[up] = i;
      own[up] = Math.max(0, own[up] - bytes[i]);
    }
  }
  data.bytes = data.depth = data.names = null;

  const before = growth ? Float64Array.from(data.before) : null;
  const gone = growth ? data.gone : null;
  const goneNames = growth ? gone.names.split('\n') : null;
  const goneOf = new Map();
  if (growth) gone.parent.forEach((p, k) => { if (!goneOf.has(p)) goneOf.set(p, []); goneOf.get(p).push(k); });
  const change = (i) => (before[i] < 0 ? bytes[i] : bytes[i] - before[i]);

  // ---- Text for people ----------------------------------------------------
  const units = ['B', 'KiB', 'MiB', 'GiB', 'TiB', 'PiB', 'EiB'];
  function human(n) {
    let v = Math.abs(n), u = 0;
    if (v < 1024) return n + ' B';
    while (v >= 1024 && u < units.length - 1) { v /= 1024; u++; }
    return (n < 0 ? '-' : '') + v.toFixed(1) + ' ' + units[u];
  }
  const share = (v) => (Object.is(v, -0) ? '-' : '') + v.toFixed(2) + ' %';
  const signed = (n) => (n > 0 ? '+' : n < 0 ? '\u2212' : '\u00b1') + Math.abs(n);
  const signedHuman = (n) => (n > 0 ? '+' : n < 0 ? '\u2212' : '\u00b1') + human(Math.abs(n));
  function pathOf(i) {
    const parts = [];
    for (let at = i; at >= 0; at = parent[at]) parts.push(names[at]);
    return parts.reverse().join('\\');
  }
  function describe(i) {
    let text = pathOf(i) + ' \u2014 ' + bytes[i] + ' bytes (' + human(bytes[i]) + '), %rel ' + share(rel[i]) +
      ', %abs ' + share(abs[i]);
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
    for (let at = i; at > 0; at = parent[at]) parts.push(encodeURIComponent(names[at]));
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
      for (let c = firstChild[at]; c >= 0; c = nextSibling[c]) if (names[c] === name) { found = c; break; }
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
    return names[item.node];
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
      b.textContent = names[node] === '' ? '(base)' : names[node];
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
      const delta = (r) => (r.kind === 'dir' ? change(r.node) : r.kind === 'gone' ? -gone.bytes[r.node] : 0);
      result.sort((a, b) => Math.abs(delta(b)) - Math.abs(delta(a)) || sizeOf(b) - sizeOf(a));
    } else {
      result.sort((a, b) => sizeOf(b) - sizeOf(a));
    }
    return result;
  }
  function sizeOf(r) { return r.kind === 'dir' ? bytes[r.node] : r.kind === 'files' ? own[r.node] : gone.bytes[r.node]; }
  function rowDelta(r) { return r.kind === 'dir' ? change(r.node) : r.kind === 'gone' ? -gone.bytes[r.node] : 0; }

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
      const name = cell(r.kind === 'dir' ? names[r.node] : r.kind === 'files' ? '(files directly here)' : goneNames[r.node], 'name');
      const bar = document.createElement('span');
      bar.className = 'bar';
      const barValue = growth ? Math.abs(rowDelta(r)) : size;
      bar.style.width = (100 * barValue / rowMax).toFixed(2) + '%';
      name.append(bar);
      row.append(name);
      if (growth) {
        const d = rowDelta(r);
        row.classList.add(r.kind === 'gone' ? 'gone' : d > 0 ? 'grown' : d < 0 ? 'shrunk' : 'same');
        row.append(cell(r.kind === 'gone' ? 'gone' : r.kind === 'dir' && before[r.node] < 0 ? 'new' : String(size), 'num'));
        row.append(cell(signedHuman(d), 'num change'));
        row.append(cell(r.kind === 'gone' ? human(gone.bytes[r.node]) : r.kind === 'dir' && before[r.node] >= 0 ? human(before[r.node]) : '', 'num'));
        row.append(cell(human(size), 'num'));
      } else {
        row.append(cell(String(size), 'num'));
        row.append(cell(human(size), 'num'));
        row.append(cell(r.kind === 'dir' ? share(rel[r.node]) : '', 'num'));
        row.append(cell(r.kind === 'dir' ? share(abs[r.node]) : '', 'num'));
      }
      row.addEventListener('click', () => activate(k));
      row.addEventListener('mouseenter', () => tell(rowText(r)));
      fragment.append(row);
    }
    spacer.replaceChildren(fragment);
  }

  function rowText(r) {
    if (r.kind === 'dir') return describe(r.node);
    if (r.kind === 'files') return 'files directly in ' + pathOf(r.node) + ' \u2014 ' + own[r.node] + ' bytes (' + human(own[r.node]) + ')';
    return pathOf(gone.parent[r.node]) + '\\' + goneNames[r.node] + ' \u2014 gone, was ' + gone.bytes[r.node] + ' bytes (' + human(gone.bytes[r.node]) + ')';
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
    renderRows();
  }

  // ---- Search: paths containing the text, largest first -------------------
  const search = $('search');
  const results = $('results');
  let lowerNames = null;
  let searchTimer = 0;
  function find(text) {
    const wanted = text.toLowerCase();
    if (!lowerNames) lowerNames = names.map((n) => n.toLowerCase());
    const found = [];
    if (wanted.includes('\\')) {
      const paths = [];
      for (let i = 0; i < count; i++) {
        const d = parent[i] < 0 ? 0 : depthOf(i);
        paths.length = d;
        const p = d === 0 ? lowerNames[i] : paths[d - 1] + '\\' + lowerNames[i];
        paths.push(p);
        if (p.includes(wanted)) found.push(i);
      }
    } else {
      const hit = new Uint8Array(count);
      for (let i = 0; i < count; i++) {
        hit[i] = (parent[i] >= 0 && hit[parent[i]]) || lowerNames[i].includes(wanted) ? 1 : 0;
        if (hit[i]) found.push(i);
      }
    }
    found.sort((a, b) => bytes[b] - bytes[a] || a - b);
    return found;
  }
  const depths = new Int32Array(count);
  for (let i = 1; i < count; i++) depths[i] = depths[parent[i]] + 1;
  function depthOf(i) { return depths[i]; }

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
      if (count > 0) text += ', ' + bytes[0] + ' bytes (' + human(bytes[0]) + '), ' + share(abs[0]) + ' of the drive\u2019s capacity';
      text += '.';
    }
    $('facts').textContent = text;
    const problems = [];
    if (growth && !data.older.complete) problems.push(data.older.file + ' is incomplete: ' + data.older.stop + '.');
    if (!r.complete) problems.push((growth ? r.file + ' is incomplete: ' : 'Incomplete report: ') + r.stop + '. The map shows the directories before it.');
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
  });

  facts();
  window.addEventListener('resize', () => { draw(); renderRows(); });
  show(nodeOfFragment());
})();
