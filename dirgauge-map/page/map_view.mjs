// The treemap on its canvas: the current directory and up to three levels
// below it, a tip and the status line on hover, zoom by click or keyboard.
import { squarify, tileItems } from './layout.mjs';

const kLevels = 4;

export function createMapView({ tree, growth, texts, canvas, tip, tell, open }) {
  const context = canvas.getContext('2d');
  let current = 0;
  let drawn = [];     // every rectangle drawn, deepest last
  let topLevel = [];  // the current directory's own rectangles, for the keyboard and the tests
  let focusIndex = -1;
  let drawCount = 0;

  function colour(rect, branch, level) {
    const item = rect.item;
    if (growth && item.kind === 'dir') {
      if (growth.isNew(item.node)) return 'hsl(275, 55%, ' + (62 - level * 4) + '%)';
      const c = growth.change(item.node);
      if (c === 0) return 'hsl(0, 0%, ' + (80 - level * 4) + '%)';
      const ratio = Math.min(1, Math.abs(c) / Math.max(1, growth.before[item.node]));
      const light = 78 - 30 * ratio - level * 3;
      return c > 0 ? 'hsl(8, 75%, ' + light + '%)' : 'hsl(205, 65%, ' + light + '%)';
    }
    if (item.kind === 'rest' || growth) return 'hsl(0, 0%, ' + (item.kind === 'rest' ? 86 : 92) + '%)';
    const hue = (branch * 137.508) % 360;
    if (item.kind === 'files') return 'hsl(' + hue + ', 25%, ' + (88 - level * 3) + '%)';
    return 'hsl(' + hue + ', 55%, ' + (70 - level * 7) + '%)';
  }

  function labelOf(item) {
    if (item.kind === 'files') return 'files';
    if (item.kind === 'rest') return 'smaller';
    return tree.nameOf(item.node);
  }

  function drawLabel(text, x, y, w, h) {
    if (w < 24 || h < 14) return false;
    let shown = text;
    const width = context.measureText(shown).width;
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
    squarify(tileItems(tree, node, w * h), x, y, w, h, rects);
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
      const labelled = drawLabel(labelOf(rect.item), rect.x, rect.y, rect.w, rect.h);
      const head = labelled ? 16 : 2;
      if (rect.item.kind === 'dir' && level + 1 < kLevels && rect.w > 12 && rect.h > head + 8)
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
    if (tree.count > 0) drawLevel(current, 0, 0, width, height, 0, 0);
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

  function rectUnder(event) {
    const box = canvas.getBoundingClientRect();
    return rectAt(event.clientX - box.left, event.clientY - box.top);
  }

  canvas.addEventListener('mousemove', (event) => {
    const rect = rectUnder(event);
    if (!rect) { tip.hidden = true; return; }
    tip.textContent = texts.tileText(rect.item);
    tip.hidden = false;
    tip.style.left = Math.min(event.clientX + 14, window.innerWidth - tip.offsetWidth - 4) + 'px';
    tip.style.top = Math.min(event.clientY + 14, window.innerHeight - tip.offsetHeight - 4) + 'px';
    tell(texts.tileText(rect.item));
  });
  canvas.addEventListener('mouseleave', () => { tip.hidden = true; });
  canvas.addEventListener('click', (event) => {
    const rect = rectUnder(event);
    if (!rect || rect.item.node === current) return;
    // Zoom one level: into the current directory's child that holds the spot
    // (a nested directory, or the files of one).
    let target = rect.item.node;
    while (tree.parent[target] >= 0 && tree.parent[target] !== current) target = tree.parent[target];
    if (tree.parent[target] === current && tree.firstChild[target] >= 0) open(target);
    else if (tree.parent[target] === current) tell(texts.describe(target));
  });
  const focusTell = () => { const r = topLevel[focusIndex]; if (r) tell(texts.tileText(r.item)); };
  canvas.addEventListener('focus', () => { if (focusIndex < 0 && topLevel.length) focusIndex = 0; draw(); focusTell(); });
  canvas.addEventListener('blur', () => draw());
  canvas.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowRight' || event.key === 'ArrowDown') focusIndex = Math.min(topLevel.length - 1, focusIndex + 1);
    else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') focusIndex = Math.max(0, focusIndex - 1);
    else if (event.key === 'Enter') {
      const r = topLevel[focusIndex];
      if (r && r.item.kind === 'dir' && tree.firstChild[r.item.node] >= 0) { focusIndex = 0; open(r.item.node); }
      event.preventDefault();
      return;
    } else return;
    event.preventDefault();
    draw();
    focusTell();
  });

  return {
    draw,
    show(node) {
      current = node;
      focusIndex = document.activeElement === canvas ? 0 : -1;
      tip.hidden = true;
      draw();
    },
    // The current directory's rectangles as plain values, for scripts that drive the page.
    layout: () => topLevel.map((r) => ({ node: r.item.node, kind: r.item.kind, weight: r.item.w, x: r.x, y: r.y, w: r.w, h: r.h, colour: r.fill })),
    canvasSize: () => ({ w: canvas.clientWidth, h: canvas.clientHeight }),
  };
}
