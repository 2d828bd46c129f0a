// The colours of a change, one palette for every view that shows changes
// (the treemap, the list beside it, the largest changes anywhere): the
// strength of a colour is the size of the change against the largest
// change in view, so +20 GiB stands out and +8 B beside it does not.
import { hslToRgb, inkOn, mix } from './colours.mjs';

export const kNeutralFill = [232, 232, 232];

// The colour of each kind of change at full strength: of one saturation
// and lightness, so that a colour's strength says the size of a change,
// whatever its kind.
const kFull = {
  grown: hslToRgb(4, 0.75, 0.48),
  shrunk: hslToRgb(214, 0.75, 0.48),
  new: hslToRgb(282, 0.75, 0.48),
};

// A change below this share of the largest one in view is too small to
// matter beside it: it is drawn as no change at all.
export const kTinyShare = 0.01;

// The tone of a change: 'new' for a directory that is new, else 'grown',
// 'shrunk' or 'same' by its sign (of a number or a BigInt).
export function toneOf(change, isNew) {
  if (isNew) return 'new';
  return change > 0 ? 'grown' : change < 0 ? 'shrunk' : 'same';
}

// The scale of one view, given the largest magnitude of change in it.
export function createChangeScale(largest) {
  const tiny = largest * kTinyShare;
  // From 0 (neutral) to 1 (the largest change); the square root, so that a
  // change of a quarter of the largest still shows at half strength.
  function strength(magnitude) {
    if (!(magnitude > 0) || magnitude < tiny || !(largest > 0)) return 0;
    return Math.sqrt(Math.min(1, magnitude / largest));
  }
  // {tone, strength, fill, ink} of a change: its strength from a double (a
  // colour needs no more), its tone from `exact` where given (a change of
  // a byte between two sizes past 2^53 is none as doubles).
  function paint(change, isNew = false, exact = change) {
    const tone = toneOf(exact, isNew);
    const s = strength(Math.abs(change));
    const fill = s === 0 || tone === 'same' ? kNeutralFill : mix(kNeutralFill, kFull[tone], s);
    return { tone, strength: tone === 'same' ? 0 : s, fill, ink: inkOn(fill) };
  }
  return { largest, tiny, strength, paint };
}

// The legend's swatches: for each kind, the colour of a change of a
// sixteenth of the largest (a quarter of the strength) and of the largest.
export function legendOf(scale) {
  const sample = (tone, share) => scale.paint((tone === 'shrunk' ? -1 : 1) * scale.largest * share, tone === 'new').fill;
  return ['grown', 'shrunk', 'new'].map((tone) => ({ tone, weak: sample(tone, 1 / 16), full: sample(tone, 1) }));
}
