// What marks the map without being part of its picture, drawn on the
// canvas above it: search hits (a directory found, and dashed, a tile that
// holds one too deep to be drawn), the tile of the row under the pointer,
// the tile under the pointer, the keyboard's focus.
const kHitColour = '#c800c8';

function outline(marks, rect, colour, width, dashed = false) {
  marks.strokeStyle = colour;
  marks.lineWidth = width;
  marks.setLineDash(dashed ? [4, 3] : []);
  const inset = width / 2;
  marks.strokeRect(rect.x + inset, rect.y + inset, Math.max(0, rect.w - width), Math.max(0, rect.h - width));
}

// Whether `rect` is marked as a hit ('hit'), as holding one ('within'), or not.
export function hitMark(rect, hits) {
  if (!hits || rect.item.kind !== 'dir') return '';
  if (hits.hit[rect.item.node]) return 'hit';
  return hits.within[rect.item.node] && !rect.nested ? 'within' : '';
}

export function paintMarks(marks, { drawn, hits, linked, hovered, focused }) {
  marks.clearRect(0, 0, marks.canvas.width, marks.canvas.height);
  if (hits) {
    for (const rect of drawn) {
      if (rect.w < 2 || rect.h < 2) continue;
      const mark = hitMark(rect, hits);
      if (mark) outline(marks, rect, kHitColour, mark === 'hit' ? 2 : 1, mark === 'within');
    }
  }
  if (linked) { outline(marks, linked, '#fff', 5); outline(marks, linked, '#000', 2); }
  if (hovered) outline(marks, hovered, '#000', 2);
  if (focused) { outline(marks, focused, '#fff', 5); outline(marks, focused, '#000', 3); }
}
