// Labels cut to their room, and the list's columns fitted to the list.
import assert from 'node:assert/strict';
import test from 'node:test';

import { fitColumns } from '../../page/columns_fit.mjs';
import { fitEnd, fitMiddle } from '../../page/labels.mjs';

// Every character 7 pixels wide, and a count of the measurements made.
function monospace() {
  const measure = (text) => { measure.calls++; return 7 * text.length; };
  measure.calls = 0;
  return measure;
}

test('a label cut at its end, a chain\'s in its middle', () => {
  const m = monospace();
  assert.equal(fitEnd('lib', 30, m), 'lib');
  assert.equal(fitEnd('x86_64-linux-gnu', 70, m), 'x86_64-li\u2026');
  assert.equal(fitEnd('python3', 20, m), '');  // not even two characters and the ellipsis
  assert.equal(fitMiddle('a/b/c/d/e/f/g', 56, m), 'a/b/\u2026f/g');
  assert.equal(fitMiddle('srv/data', 100, m), 'srv/data');
  // A name of 40,000 characters costs a few measurements, not thousands.
  const long = monospace();
  assert.equal(fitEnd('x'.repeat(40000), 700, long).length, 100);
  assert.ok(long.calls < 25, long.calls + ' measurements');
});

test('the columns: the widest text of each, and columns dropped for the names\' room', () => {
  const m = monospace();
  const fit = (width) => fitColumns({ titles: ['bytes', 'size', '%rel', '%abs'], samples: ['1,819,000,000', '1023.9 MiB', '100.00 %', '0.36 %'],
    droppable: [3, 2], width, measureTitle: m, measureText: m });
  // 91 + 70 + 56 + 42, each with 4 of padding and 4 of gap: 291, which
  // leaves the name 209 of 500, more than its 40 %.
  assert.deepEqual(fit(500), { shown: [0, 1, 2, 3], widths: [91, 70, 56, 42] });
  // At 420 it would get 129 of its 168: %abs goes, and it has 179.
  assert.deepEqual(fit(420).shown, [0, 1, 2]);
  assert.deepEqual(fit(390).shown, [0, 1]);
  // Never more than the droppable go.
  assert.deepEqual(fit(100).shown, [0, 1]);
});
