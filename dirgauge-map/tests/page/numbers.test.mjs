// Human sizes by the one rule the page shares with the program's other
// modes, and exact arithmetic on byte counts.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import test from 'node:test';

import { exactMinus, exactSum, groupedBytes, humanBytes, signedBytes, signedHuman } from '../../page/numbers.mjs';

// bytes, text: the boundaries of the rule, and sizes that a double would round.
const kCases = [
  ['0', '0 B'], ['1023', '1023 B'], ['1024', '1.0 KiB'], ['1075', '1.0 KiB'], ['1076', '1.1 KiB'],
  ['1280', '1.3 KiB'],  // 1.25: half away from zero
  ['1048524', '1023.9 KiB'], ['1048525', '1.0 MiB'], ['1048575', '1.0 MiB'],
  ['17592186044415', '16.0 TiB'], ['17592186044416', '16.0 TiB'],  // either side of the doubles' path
  ['9007199254740993', '8.0 PiB'],
  ['1441151880758558719', '1.2 EiB'], ['1441151880758558720', '1.3 EiB'],  // 1.25 EiB less one byte, and exactly
  ['9223372036854775807', '8.0 EiB'],
  ['-1', '-1 B'], ['-1280', '-1.3 KiB'], ['-9223372036854775808', '-8.0 EiB'],
];

// Byte counts reach the page as numbers below 2^53 and as BigInts above.
const asPageHasIt = (digits) => {
  const big = BigInt(digits);
  return big < 2n ** 53n && big > -(2n ** 53n) ? Number(big) : big;
};

test('human sizes', () => {
  for (const [bytes, text] of kCases) assert.equal(humanBytes(asPageHasIt(bytes)), text, bytes);
});

const shared = new URL('../human_sizes.tsv', import.meta.url);
test('human sizes: the table the program\'s C++ shares', { skip: !existsSync(shared) && 'no human_sizes.tsv yet' }, () => {
  // Rows begin with the bytes; anything else (a comment, a heading) is no case.
  const rows = readFileSync(shared, 'utf8').split('\n').filter((line) => /^-?[0-9]/.test(line));
  assert.ok(rows.length > 0);
  for (const row of rows) {
    const [bytes, text] = row.split('\t');
    assert.equal(humanBytes(asPageHasIt(bytes)), text, bytes);
  }
});

test('exact bytes grouped in threes, and signed changes: + before a growth, nothing before 0', () => {
  const grouped = [[0, '0'], [999, '999'], [1000, '1,000'], [-1024, '-1,024'], [123456789, '123,456,789'],
    [2 ** 53 - 1, '9,007,199,254,740,991'], [9223372036854775807n, '9,223,372,036,854,775,807'],
    [-9223372036854775808n, '-9,223,372,036,854,775,808']];
  for (const [bytes, text] of grouped) assert.equal(groupedBytes(bytes), text, String(bytes));
  assert.deepEqual([1280, 0, -1280].map(signedHuman), ['+1.3 KiB', '0 B', '-1.3 KiB']);
  assert.deepEqual([37000, 0, -5, 2n ** 63n].map(signedBytes), ['+37,000', '0', '-5', '+9,223,372,036,854,775,808']);
});

test('exact differences and sums, doubles where they hold', () => {
  const cases = [
    [exactMinus(10, 3), 7],
    [exactMinus(2 ** 53 - 1, -(2 ** 53 - 1)), 2n ** 54n - 2n],
    [exactMinus(9223372036854775807n, 9223372036854775806n), 1],
    [exactMinus(0, -9223372036854775808n), 9223372036854775808n],
    [exactSum([2 ** 53 - 1, 2, -3]), 2 ** 53 - 2],
    [exactSum([9223372036854775807n, 1]), 9223372036854775808n],
    [exactSum([]), 0],
  ];
  cases.forEach(([got, want], k) => assert.equal(got, want, 'case ' + k));
});
