// The page's reader on what the program writes: reports with byte counts
// at the edges of 64 bits go through dirgauge-map, and the page's data
// reads back exactly. Needs the program (DGMAP_PROGRAM, and DGMAP_EMULATOR
// for a cross build), as the build's test run gives it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';

import { readGrowth } from '../../page/growth.mjs';
import { readTree } from '../../page/tree.mjs';

const program = process.env.DGMAP_PROGRAM;
const emulator = process.env.DGMAP_EMULATOR || '';

function report(lines) {
  const header = 'Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n-- x --\r\n\r\n base directory B \r\n\r\n' +
    'bytes       %rel   %abs   directory                        \r\n' +
    'absolute                                                  \r\n' + '-'.repeat(58) + '\r\n';
  return header + lines.map((line) => line + ' \r\n').join('') + '-'.repeat(58) + '\r\n';
}

function pageData(work, reports) {
  const files = reports.map((lines, k) => { const f = join(work, 'r' + k + '.txt'); writeFileSync(f, report(lines)); return f; });
  const out = join(work, 'page.html');
  const command = emulator ? [emulator, program] : [program];
  const run = spawnSync(command[0], [...command.slice(1), ...files, '-o', out], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const html = readFileSync(out, 'utf8');
  const start = html.indexOf('<div id="dg-data" hidden>');
  const json = html.slice(html.indexOf('>', start) + 1, html.indexOf('</div>', start));
  return JSON.parse(json);
}

test('exact bytes and parents from the program\'s page', { skip: !program && 'DGMAP_PROGRAM is not set' }, (t) => {
  const work = mkdtempSync(join(tmpdir(), 'dgmap-node-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const older = [
    '9223372036854775807  0.00%  0.00%   B',
    '9223372036854775806 99.99%  0.00%     B\\big',
    '9007199254740993 99.99%  0.00%       B\\big\\x',
    '         7  0.00%  0.00%     B\\gone',
  ];
  const newer = [
    '9223372036854775806  0.00%  0.00%   B',
    '9223372036854775805 99.99%  0.00%     B\\big',
    '9007199254740993 99.99%  0.00%       B\\big\\x',
    '         0  0.00%  0.00%     B\\new',
  ];
  const data = pageData(work, [newer]);
  const tree = readTree(data);
  assert.deepEqual(Array.from(tree.parent), [-1, 0, 1, 0]);
  assert.deepEqual([0, 1, 2].map((i) => String(tree.exactBytes(i))), ['9223372036854775806', '9223372036854775805', '9007199254740993']);
  assert.equal(tree.exactOwn(0), 1);

  const both = pageData(work, [older, newer]);
  const grown = readTree(both);
  const growth = readGrowth(both, grown);
  assert.equal(growth.olderTotal, 9223372036854775807n);
  assert.equal(growth.exactChange(0), -1);
  assert.equal(growth.exactChange(2), 0);
  assert.deepEqual([1, 2, 3].map(growth.state), ['shrunk', 'same', 'new']);
  assert.deepEqual([growth.goneCount, growth.goneName(0), growth.exactGoneBytes(0)], [1, 'gone', 7]);
});
