// Colours: every label on every tile the map can draw is readable (WCAG's
// 4.5:1), and the growth view's colours say how large a change is against
// the largest in view.
import assert from 'node:assert/strict';
import test from 'node:test';

import { createChangeScale, kNeutralFill, legendOf } from '../../page/change_colours.mjs';
import { branchHue, contrast, directoryFill, filesFill, hslToRgb, inkOn, kMissingFill, kSmallerFill } from '../../page/colours.mjs';

test('contrast ratios as WCAG gives them', () => {
  assert.equal(contrast([0, 0, 0], [255, 255, 255]), 21);
  assert.equal(contrast([255, 255, 255], [0, 0, 0]), 21);
  assert.ok(Math.abs(contrast([119, 119, 119], [255, 255, 255]) - 4.48) < 0.01);  // #777 on white: just too little
  assert.deepEqual(hslToRgb(0, 1, 0.5), [255, 0, 0]);
  assert.deepEqual(hslToRgb(240, 1, 0.25), [0, 0, 128]);
});

test('every tile\'s label reads at 4.5:1 or better', () => {
  const fills = [kSmallerFill, kMissingFill, kNeutralFill];
  for (let hue = 0; hue < 360; hue += 3) {
    for (let level = 0; level < 4; level++) fills.push(directoryFill(hue, level), filesFill(hue, level));
  }
  const scale = createChangeScale(1000);
  for (let change = -1000; change <= 1000; change += 5) fills.push(scale.paint(change).fill, scale.paint(Math.abs(change), true).fill);
  for (const fill of fills) {
    const ratio = contrast(fill, inkOn(fill));
    assert.ok(ratio >= 4.5, 'ink on ' + fill + ': ' + ratio.toFixed(2));
  }
});

test('a branch keeps its hue: an only child has its parent\'s, siblings stay near it', () => {
  const top = [0, 1, 2, 3].map((rank) => branchHue(undefined, rank));
  assert.equal(new Set(top.map(Math.round)).size, 4);
  assert.equal(branchHue(top[1], 0), top[1]);
  for (let rank = 1; rank < 50; rank++) {
    const d = Math.abs(((branchHue(top[1], rank) - top[1] + 540) % 360) - 180);
    assert.ok(d > 0 && d <= 24, 'rank ' + rank + ' is ' + d + ' degrees off');
  }
});

// How far a colour is from grey: what the eye reads as its strength.
const chroma = ([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b);

test('the largest change is the strongest colour, a tiny one is neutral', () => {
  const scale = createChangeScale(20 * 2 ** 30);  // +20 GiB is the largest in view
  const cases = [
    { change: 20 * 2 ** 30, tone: 'grown', strength: 1 },
    { change: -5 * 2 ** 30, tone: 'shrunk', strength: 0.5 },
    { change: 8, tone: 'grown', strength: 0 },              // +8 B beside +20 GiB
    { change: -0.009 * 20 * 2 ** 30, tone: 'shrunk', strength: 0 },
    { change: 0, tone: 'same', strength: 0 },
  ];
  for (const { change, tone, strength } of cases) {
    const painted = scale.paint(change);
    assert.equal(painted.tone, tone, String(change));
    assert.ok(Math.abs(painted.strength - strength) < 1e-9, change + ': strength ' + painted.strength);
    if (strength === 0) assert.deepEqual(painted.fill, kNeutralFill, String(change));
  }
  assert.equal(scale.paint(2 ** 30, true).tone, 'new');
  // Stronger with the change whatever its kind, and the largest the most
  // saturated of all.
  const shares = [0.02, 0.05, 0.1, 0.25, 0.5, 0.75, 1];
  for (const [sign, isNew] of [[1, false], [-1, false], [1, true]]) {
    const steps = shares.map((share) => chroma(scale.paint(sign * share * scale.largest, isNew).fill));
    for (let k = 1; k < steps.length; k++) assert.ok(steps[k] > steps[k - 1], 'chroma ' + steps);
  }
  const full = [scale.paint(scale.largest), scale.paint(-scale.largest), scale.paint(scale.largest, true)].map((p) => chroma(p.fill));
  assert.ok(Math.max(...full) - Math.min(...full) <= 2, 'full strength of each kind: ' + full);
  assert.ok(Math.min(...full) > chroma(scale.paint(0.9 * scale.largest).fill));
  // Nothing changed in view: all neutral, no division by zero.
  assert.deepEqual(createChangeScale(0).paint(0).fill, kNeutralFill);
});

test('the legend shows each kind weak and full, in the colours the tiles get', () => {
  const scale = createChangeScale(400);
  const legend = legendOf(scale);
  assert.deepEqual(legend.map((l) => l.tone), ['grown', 'shrunk', 'new']);
  assert.deepEqual(legend[0].full, scale.paint(400).fill);
  assert.deepEqual(legend[1].weak, scale.paint(-25).fill);
  assert.deepEqual(legend[2].full, scale.paint(400, true).fill);
});
