// The breadcrumb in at most two lines, shortened in the middle.
import assert from 'node:assert/strict';
import test from 'node:test';

import { linesTaken, shortenCrumbs } from '../../page/crumbs.mjs';

test('lines taken, as flex-wrap lays the crumbs', () => {
  const cases = [
    [[], 100, 0], [[40, 40], 100, 1], [[40, 40, 40], 100, 2], [[50, 48], 100, 1], [[50, 49], 100, 2],
    [[120], 100, 1],  // wider than a line: a line of its own
    [[30, 120, 30], 100, 3],
  ];
  for (const [widths, line, want] of cases) assert.equal(linesTaken(widths, line, 2), want, JSON.stringify(widths));
});

test('a path that fits is shown whole', () => {
  assert.deepEqual(shortenCrumbs([60, 40, 40, 40], 20, 200, 2), { head: 4, tail: 0 });
});

test('a long path keeps the base and as many of the last levels as fit in two lines', () => {
  for (const levels of [5, 40, 10004]) {
    const widths = Array.from({ length: levels }, (_, k) => (k === 0 ? 90 : 50 + (k % 7) * 10));
    const { head, tail } = shortenCrumbs(widths, 24, 390, 2);
    if (linesTaken(widths, 390, 2) <= 2) { assert.equal(head, levels); continue; }
    assert.equal(head, 1);
    assert.ok(tail >= 1 && head + tail < levels, levels + ': ' + tail);
    const shown = [...widths.slice(0, head), 24, ...widths.slice(levels - tail)];
    assert.ok(linesTaken(shown, 390, 2) <= 2, levels + ' levels take ' + linesTaken(shown, 390, 2) + ' lines');
    // One level more would not fit.
    const more = [...widths.slice(0, head), 24, ...widths.slice(levels - tail - 1)];
    assert.ok(head + tail + 1 === levels || linesTaken(more, 390, 2) > 2);
  }
});

test('the current directory stays when nothing else fits', () => {
  assert.deepEqual(shortenCrumbs([300, 300, 300, 380], 24, 390, 2), { head: 1, tail: 1 });
});
