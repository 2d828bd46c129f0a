// The treemap on its canvas: the current directory and up to three levels
// below it, a tip and the status line on hover, zoom by click or keyboard.
// What only marks the picture (the tile under the pointer, the row's tile,
// search hits, the keyboard's focus) goes on a second canvas above it, so
// that marking never draws the map again.
import { createChangeScale } from './change_colours.mjs';
import { branchHue, directoryFill, filesFill, inkOn, kMissingFill, kSmallerFill, rgbText } from './colours.mjs';
import { createHues } from './hues.mjs';
import { fitEnd, fitMiddle } from './labels.mjs';
import { squarify, tileItems } from './layout.mjs';
import { hitMark, paintMarks } from './map_marks.mjs';
import { createPictures } from './pictures.mjs';

const kLevels = 4;
const kFont = '12px system-ui, sans-serif';

export function createMapView({ tree, growth, texts, chains, canvas, overlay, tip, measureIn, tell, open, onHover }) {
  const context = canvas.getContext('2d');
  const measure = measureIn(kFont);
  const marks = overlay.getContext('2d');
  let current = 0;
  let drawn = [];     // every rectangle drawn, parents before what is nested in them
  let topLevel = [];  // the current directory's own rectangles, for the keyboard and the tests
  let focusIndex = -1;
  let drawCount = 0;
  let hovered = null;   // the rectangle under the pointer
  let linked = null;    // {node, kind} of the row the pointer is on in the list
  let hits = null;      // {hit, within} of the search, or null
  let scale = null;     // the growth view's colour scale of the picture drawn
  const listeners = [];

  const hueOf = createHues(tree);

  // ---- layout: the rectangles, with nothing drawn --------------------------
  function layOut(node, x, y, w, h, level, hue, top) {
    const rects = [];
    squarify(tileItems(tree, node, w * h), x, y, w, h, rects);
    let rank = 0;
    for (const rect of rects) {
      const item = rect.item;
      rect.level = level;
      rect.top = top || rect;
      if (item.kind === 'dir') {
        rect.hue = branchHue(hue, rank++);
        rect.opens = chains.endOf(item.node);
      } else {
        rect.hue = hue;
      }
      rect.labelled = rect.w >= 24 && rect.h >= 16;
      drawn.push(rect);
      if (level === 0) topLevel.push(rect);
      const head = rect.labelled ? 16 : 2;
      const before = drawn.length;
      if (item.kind === 'dir' && level + 1 < kLevels && rect.w > 12 && rect.h > head + 8)
        layOut(rect.opens, rect.x + 2, rect.y + head, rect.w - 4, rect.h - head - 2, level + 1, rect.hue, rect.top);
      rect.nested = drawn.length > before;
    }
  }

  // ---- colours -------------------------------------------------------------
  function changeOf(item) {
    if (item.kind === 'dir') return growth.change(item.node);
    if (item.kind === 'files') return growth.ownChange(item.node);
    return 0;
  }
  function exactChangeOf(item) {
    if (item.kind === 'dir') return growth.exactChange(item.node);
    if (item.kind === 'files') return growth.exactOwnChange(item.node);
    return 0;
  }

  // The largest change in view: of the tiles drawn, and of the directories
  // gone from the one shown (the list beside the map shows those).
  function changeScale() {
    let largest = 0;
    for (const rect of drawn) largest = Math.max(largest, Math.abs(changeOf(rect.item)));
    for (const k of growth.goneIn(current)) largest = Math.max(largest, growth.goneBytes[k]);
    return createChangeScale(largest);
  }

  function fillOf(rect) {
    const item = rect.item;
    if (item.kind === 'rest') return kSmallerFill;
    if (item.kind === 'cut') return kMissingFill;
    if (growth) {
      const painted = scale.paint(changeOf(item), growth.isNew(item.node), exactChangeOf(item));
      rect.tone = painted.tone;
      rect.strength = painted.strength;
      return painted.fill;
    }
    if (rect.hue === undefined) return kSmallerFill;
    return item.kind === 'files' ? filesFill(rect.hue, rect.level) : directoryFill(rect.hue, rect.level);
  }

  function labelOf(rect) {
    const item = rect.item;
    if (item.kind === 'files') return 'files';
    if (item.kind === 'cut') return 'not in the report';
    if (item.kind === 'rest') return item.folded + ' smaller';
    return chains.labelOf(item.node);
  }

  // The name, and its size after it where both fit.
  function drawLabel(rect) {
    const room = rect.w - 6;
    const name = labelOf(rect);
    const size = texts.tileSize(rect.item);
    const both = name + '  ' + size;
    let shown;
    if (size && measure(both) <= room) shown = both;
    else shown = rect.item.kind === 'dir' && rect.opens !== rect.item.node ? fitMiddle(name, room, measure) : fitEnd(name, room, measure);
    if (shown) context.fillText(shown, rect.x + 3, rect.y + 2);
  }

  // Tiles of one colour are filled one after the other (setting a colour
  // costs more than filling a rectangle), level by level so that what is
  // nested is filled over what holds it; then the labels, then the
  // borders. (Filling each rectangle is what WebKit does fastest; Chromium
  // would rather have them in one path.)
  function paint() {
    const byColour = [];
    for (const rect of drawn) {
      const fill = fillOf(rect);
      rect.fill = rgbText(fill);
      const level = byColour[rect.level] || (byColour[rect.level] = new Map());
      const same = level.get(rect.fill);
      if (same) same.push(rect); else level.set(rect.fill, [rect]);
      if (rect.labelled) rect.ink = rgbText(inkOn(fill));
    }
    for (const level of byColour) {
      if (!level) continue;
      for (const [fill, rects] of level) {
        context.fillStyle = fill;
        // Every tile is filled, however thin: no white gaps where tiles are
        // less than a pixel across.
        for (const rect of rects) context.fillRect(rect.x, rect.y, rect.w, rect.h);
      }
    }
    for (const rect of drawn) {
      if (!rect.labelled) continue;
      context.fillStyle = rect.ink;
      drawLabel(rect);
    }
    // The borders in one path: they lie in the 2 pixels round each tile
    // that neither what is nested in it nor its label covers.
    context.beginPath();
    for (const rect of drawn) if (rect.w >= 3 && rect.h >= 3) context.rect(rect.x + 0.5, rect.y + 0.5, rect.w - 1, rect.h - 1);
    context.stroke();
  }

  // Only pictures that took long are kept, as many as some 48 MB hold
  // (nine of 1400 x 900 pixels, two on a screen of twice the density); the
  // copy is made once the picture is on the screen, so that it does not
  // delay it.
  const pictures = createPictures(12e6);
  const kWorthKeeping = 30;  // ms
  function keepPicture(key, took) {
    if (took < kWorthKeeping) return;
    const state = { drawn, topLevel, scale };
    const drawing = drawCount;
    setTimeout(() => { if (drawCount === drawing) pictures.keep(key, canvas, state); }, 0);
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth, height = canvas.clientHeight;
    for (const c of [canvas, overlay]) {
      c.width = Math.max(1, Math.round(width * ratio));
      c.height = Math.max(1, Math.round(height * ratio));
    }
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    marks.setTransform(ratio, 0, 0, ratio, 0, 0);
    hovered = null;
    drawnSize = width + ' ' + height;
    const key = current + ' ' + canvas.width + ' ' + canvas.height;
    const kept = pictures.find(key);
    let took = 0;
    if (kept) {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.drawImage(kept.copy, 0, 0);
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      ({ drawn, topLevel, scale } = kept);
    } else {
      const started = performance.now();
      context.clearRect(0, 0, width, height);
      context.font = kFont;
      context.textBaseline = 'top';
      context.strokeStyle = 'rgba(0, 0, 0, 0.35)';
      context.lineWidth = 1;
      drawn = [];
      topLevel = [];
      if (tree.count > 0 && width > 0 && height > 0) layOut(current, 0, 0, width, height, 0, hueOf(current), null);
      scale = growth ? changeScale() : null;
      paint();
      took = performance.now() - started;
    }
    if (focusIndex >= topLevel.length) focusIndex = topLevel.length - 1;
    drawMarks();
    document.body.dataset.drawn = String(++drawCount);
    keepPicture(key, took);
    for (const listener of listeners) listener();
  }

  // ---- the marks above the picture -------------------------------------------
  function drawMarks() {
    const focused = document.activeElement === canvas ? topLevel[focusIndex] : null;
    const linkedRect = linked && topLevel.find((r) => r.item.node === linked.node && r.item.kind === linked.kind);
    paintMarks(marks, { drawn, hits, linked: linkedRect, hovered, focused });
  }

  function rectAt(x, y) {
    for (let k = drawn.length - 1; k >= 0; k--) {
      const r = drawn[k];
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return r;
    }
    return null;
  }

  function rectUnder(event) {
    const box = canvas.getBoundingClientRect();
    return rectAt(event.clientX - box.left, event.clientY - box.top);
  }

  function hover(rect) {
    if (rect === hovered) return;
    const before = hovered && hovered.top;
    hovered = rect;
    drawMarks();
    if (!rect || rect.top !== before) onHover(rect ? { node: rect.top.item.node, kind: rect.top.item.kind } : null);
  }

  canvas.addEventListener('mousemove', (event) => {
    const rect = rectUnder(event);
    hover(rect);
    if (!rect) { tip.hidden = true; return; }
    tip.textContent = texts.tileText(rect.item);
    tip.hidden = false;
    tip.style.left = Math.max(0, Math.min(event.clientX + 14, window.innerWidth - tip.offsetWidth - 4)) + 'px';
    tip.style.top = Math.max(0, Math.min(event.clientY + 14, window.innerHeight - tip.offsetHeight - 4)) + 'px';
    tell(texts.tileText(rect.item));
  });
  canvas.addEventListener('mouseleave', () => { tip.hidden = true; hover(null); });

  // Opening a tile of the current directory: a directory with
  // subdirectories, or the end of a chain, opens; anything else is told.
  function openTile(rect) {
    const item = rect.item;
    if (item.kind === 'dir' && (rect.opens !== item.node || tree.firstChild[item.node] >= 0)) open(rect.opens);
    else tell(texts.tileText(item));
  }

  canvas.addEventListener('click', (event) => {
    const rect = rectUnder(event);
    if (rect) openTile(rect.top);
  });
  const focusTell = () => { const r = topLevel[focusIndex]; if (r) tell(texts.tileText(r.item)); };
  canvas.addEventListener('focus', () => { if (focusIndex < 0 && topLevel.length) focusIndex = 0; drawMarks(); focusTell(); });
  canvas.addEventListener('blur', () => drawMarks());
  canvas.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowRight' || event.key === 'ArrowDown') focusIndex = Math.min(topLevel.length - 1, focusIndex + 1);
    else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') focusIndex = Math.max(0, focusIndex - 1);
    else if (event.key === 'Enter') {
      const r = topLevel[focusIndex];
      if (r) openTile(r);
      event.preventDefault();
      return;
    } else return;
    event.preventDefault();
    drawMarks();
    focusTell();
  });

  // Drawn again when the room the page leaves it changes (a window made
  // larger, a header line that wraps anew).
  let drawnSize = '';
  new ResizeObserver(() => {
    const size = canvas.clientWidth + ' ' + canvas.clientHeight;
    if (size !== drawnSize && drawCount > 0) draw();
  }).observe(canvas);

  return {
    draw,
    show(node) {
      current = node;
      focusIndex = document.activeElement === canvas ? 0 : -1;
      tip.hidden = true;
      linked = null;
      draw();
    },
    // The tile of a list row, marked while the pointer is on the row.
    link(key) { linked = key; drawMarks(); },
    markHits(found) { hits = found; drawMarks(); },
    // Called after each drawing (the legend follows the scale).
    onDrawn(listener) { listeners.push(listener); },
    scale: () => scale,
    // The current directory's rectangles as plain values, for scripts that drive the page.
    layout: () => topLevel.map((r) => ({
      node: r.item.node, kind: r.item.kind, weight: r.item.w, x: r.x, y: r.y, w: r.w, h: r.h, colour: r.fill, ink: r.ink,
      opens: r.opens, tone: r.tone, strength: r.strength, folded: r.item.folded, label: r.labelled ? labelOf(r) : undefined,
    })),
    // Every rectangle drawn: how many, and those less than a pixel across.
    coverage: () => ({ tiles: drawn.length, thin: drawn.filter((r) => r.w < 1 || r.h < 1).length }),
    // What is marked on the picture: the tile under the pointer, the tile
    // of the row under it, and the tiles of search hits (and those that
    // hold hits not drawn).
    marked: () => ({
      hovered: hovered ? hovered.item.node : -1,
      linked: linked ? linked.node : -1,
      hits: drawn.filter((r) => hitMark(r, hits) === 'hit').map((r) => r.item.node),
      within: drawn.filter((r) => hitMark(r, hits) === 'within').map((r) => r.item.node),
    }),
    // Every tile drawn, nested ones too: its colour, and its label's ink.
    tiles: () => drawn.map((r) => ({
      node: r.item.node, kind: r.item.kind, level: r.level, colour: r.fill, ink: r.labelled ? r.ink : undefined,
      tone: r.tone, strength: r.strength,
    })),
    canvasSize: () => ({ w: canvas.clientWidth, h: canvas.clientHeight }),
  };
}
