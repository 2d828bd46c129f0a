// Colours as sRGB triples [r, g, b] of 0-255, worked out here rather than
// left to CSS, so that the label on each tile can be given the ink that
// reads best on it, and a test can check the contrast.

// h in degrees, s and l from 0 to 1.
export function hslToRgb(h, s, l) {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const hue = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((hue % 2) - 1));
  const [r, g, b] = hue < 1 ? [c, x, 0] : hue < 2 ? [x, c, 0] : hue < 3 ? [0, c, x] : hue < 4 ? [0, x, c] : hue < 5 ? [x, 0, c] : [c, 0, x];
  const m = l - c / 2;
  return [r, g, b].map((v) => Math.round((v + m) * 255));
}

// From `from` (t = 0) to `to` (t = 1).
export function mix(from, to, t) {
  return from.map((v, k) => Math.round(v + (to[k] - v) * t));
}

export function rgbText([r, g, b]) {
  return 'rgb(' + r + ', ' + g + ', ' + b + ')';
}

// The relative luminance and contrast ratio of WCAG 2.
export function luminance(rgb) {
  const [r, g, b] = rgb.map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

export const kBlack = [0, 0, 0];
export const kWhite = [255, 255, 255];

// Black or white, whichever stands out more. The two ratios multiply to
// 21, so the better one is always at least 4.58:1.
export function inkOn(fill) {
  return contrast(fill, kBlack) >= contrast(fill, kWhite) ? kBlack : kWhite;
}

// ---- The map's own colours: a hue per branch, lighter for the files -----

// A directory below the base gets a hue from its place among its
// siblings: the base's children are spread round the circle by the golden
// angle, each deeper directory stays near its parent's hue (the largest
// child, and so an only one, keeps it). The hue is the directory's own,
// wherever the map is opened, so a branch keeps its hue when one zooms in.
export function branchHue(parentHue, rank) {
  if (parentHue === undefined) return (30 + rank * 137.508) % 360;
  const spread = (((rank * 0.618034 + 0.5) % 1) - 0.5) * 48;
  return spread === 0 ? parentHue : (parentHue + spread + 360) % 360;
}

const kLevelStep = 0.06;

// A directory's tile at `level` below the directory shown (in steps of a
// tenth of a degree: a map of many tiles has many of the same).
const directoryFills = new Map();
export function directoryFill(hue, level) {
  const key = Math.round(hue * 10) * 16 + Math.min(level, 15);
  let fill = directoryFills.get(key);
  if (fill === undefined) {
    fill = hslToRgb(Math.round(hue * 10) / 10, 0.55, Math.max(0.4, 0.74 - level * kLevelStep));
    directoryFills.set(key, fill);
  }
  return fill;
}

// The tile of a directory's own files: of its hue, but pale.
export function filesFill(hue, level) {
  return hslToRgb(hue, 0.25, Math.max(0.6, 0.88 - level * 0.03));
}

// The tile of the directories too small to draw, and of the bytes a cut
// report does not hold: no hue of their own.
export const kSmallerFill = [214, 214, 214];
export const kMissingFill = [168, 168, 168];
