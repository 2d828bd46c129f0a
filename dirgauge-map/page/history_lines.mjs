// The small line of a directory's bytes in every report: one point per
// report, evenly apart (the reports' order), from the least bytes at the
// bottom to the most at the top; a report that does not hold the directory
// breaks the line.
import { kAbsent } from './history_series.mjs';

const kSvg = 'http://www.w3.org/2000/svg';

// The line as an SVG path in a box of `width` x `height` (y downwards),
// `pad` inside its edges. A single point of its own is a dot's move and
// line of no length, which a round cap draws.
export function linePath(values, width, height, pad = 1) {
  let least = Infinity, most = -Infinity;
  for (const v of values) if (v !== kAbsent) { least = Math.min(least, v); most = Math.max(most, v); }
  if (least === Infinity) return '';
  const step = values.length > 1 ? (width - 2 * pad) / (values.length - 1) : 0;
  const range = most - least;
  const y = (v) => (range > 0 ? pad + (height - 2 * pad) * (1 - (v - least) / range) : height / 2);
  const round = (v) => Math.round(v * 10) / 10;
  let path = '';
  let drawing = false;
  for (let k = 0; k < values.length; k++) {
    if (values[k] === kAbsent) { drawing = false; continue; }
    const x = round(pad + k * step), yk = round(y(values[k]));
    const alone = !drawing && (k + 1 >= values.length || values[k + 1] === kAbsent);
    path += (drawing ? 'L' : 'M') + x + ' ' + yk + (alone ? 'h0' : '');
    drawing = true;
  }
  return path;
}

// The report nearest to `x` of a line `width` wide with `reports` points.
export function reportAt(x, width, reports, pad = 1) {
  if (reports < 2) return 0;
  const k = Math.round((x - pad) / ((width - 2 * pad) / (reports - 1)));
  return Math.max(0, Math.min(reports - 1, k));
}

// The line as an SVG element (null: no series).
export function lineElement(values, width, height, className) {
  if (!values) return null;
  const svg = document.createElementNS(kSvg, 'svg');
  svg.setAttribute('class', className);
  svg.setAttribute('width', String(width));
  svg.setAttribute('height', String(height));
  svg.setAttribute('viewBox', '0 0 ' + width + ' ' + height);
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(kSvg, 'path');
  path.setAttribute('d', linePath(values, width, height, 2));
  svg.append(path);
  return svg;
}
