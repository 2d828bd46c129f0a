// Labels cut to the width they have. `measure(text)` gives a text's width
// (the caller's canvas, through a cache); the longest text that fits is
// found by halving, a few measurements each.

// `text` as it is, or cut at its end with an ellipsis; '' when not even
// two characters and the ellipsis fit.
export function fitEnd(text, width, measure) {
  if (measure(text) <= width) return text;
  return longestFit(text.length, width, measure, (keep) => text.slice(0, keep) + '\u2026');
}

// The same, cut in the middle: for a chain of names, whose first and last
// say most.
export function fitMiddle(text, width, measure) {
  if (measure(text) <= width) return text;
  return longestFit(text.length, width, measure, (keep) => {
    const front = Math.ceil(keep / 2);
    return text.slice(0, front) + '\u2026' + text.slice(text.length - (keep - front));
  });
}

function longestFit(length, width, measure, cut) {
  let low = 2, high = length - 1;
  if (high < low || measure(cut(low)) > width) return '';
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (measure(cut(mid)) <= width) low = mid; else high = mid - 1;
  }
  return cut(low);
}

// A text's width in `font` through a cache of what it measured before: the
// widths of names and numbers cost a measurement once, not at every
// drawing. The context's own font is left as it was.
export function cachedMeasure(context, font) {
  const widths = new Map();
  return (text) => {
    let w = widths.get(text);
    if (w === undefined) {
      const before = context.font;
      context.font = font;
      w = context.measureText(text).width;
      context.font = before;
      if (widths.size >= 100000) widths.clear();
      widths.set(text, w);
    }
    return w;
  };
}
