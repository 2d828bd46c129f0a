// The packed columns the program writes into the page's data: each number a
// varint (seven bits a byte, low bits first, the top bit set on all but the
// last byte), the bytes in base64. With `signed`, a number is sign and
// magnitude, 2 x |v| + (v < 0), so that -0 stays apart from 0 (the DOS
// edition prints -0.00); a magnitude may take all 64 bits.

// Below this a double holds every integer; from here on a value is also
// kept exactly, as a BigInt.
export const kExactLimit = 2 ** 53;

// The scale of a varint's eighth byte: from there on its sum may round.
const kLongVarint = 128 ** 7;

// The column's numbers as doubles (`values`, the fast path that sorting and
// layout use) and, for each number of 2^53 or more in magnitude, its exact
// value (`exact`, index to BigInt). Seven varint bytes hold 49 bits, which
// a double sums without loss; only longer numbers are read again exactly.
export function unpackColumn(text, n, signed = false) {
  const packed = atob(text);
  const values = new Float64Array(n);
  const exact = new Map();
  let k = 0, value = 0, scale = 1, negative = false;
  for (let p = 0; p < packed.length; p++) {
    const b = packed.charCodeAt(p);
    if (scale === 1) negative = (b & 1) === 1;
    value += (b & 127) * scale;
    if (b >= 128) { scale *= 128; continue; }
    if (scale >= kLongVarint) {
      const v = exactNumber(packed, p, signed, negative);
      if (v >= kExactLimit || v <= -kExactLimit) exact.set(k, v);
      values[k++] = Number(v);
    } else if (signed) {
      const m = Math.floor(value / 2);
      values[k++] = negative ? -m : m;
    } else {
      values[k++] = value;
    }
    value = 0;
    scale = 1;
  }
  return { values, exact };
}

// The varint that ends at `last`, exactly.
function exactNumber(packed, last, signed, negative) {
  let first = last;
  while (first > 0 && packed.charCodeAt(first - 1) >= 128) first--;
  let whole = 0n;
  for (let p = last; p >= first; p--) whole = (whole << 7n) | BigInt(packed.charCodeAt(p) & 127);
  if (!signed) return whole;
  return negative ? -(whole >> 1n) : whole >> 1n;
}

// A column's value `i` exactly: a number below 2^53, a BigInt from there on.
export function exactAt(column, i) {
  const big = column.exact.get(i);
  return big === undefined ? column.values[i] : big;
}

// Names in one string, each ended by a line feed (no name holds one): where
// each begins, and one more entry past the last.
export function nameStarts(text, n) {
  const at = new Int32Array(n + 1);
  let p = 0;
  for (let i = 0; i < n; i++) { at[i] = p; p = text.indexOf('\n', p) + 1; }
  at[n] = p;
  return at;
}
