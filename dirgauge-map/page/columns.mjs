// The packed columns the program writes into the page's data: each number a
// varint (seven bits a byte, low bits first, the top bit set on all but the
// last byte), the bytes in base64. With `signed`, a number is sign and
// magnitude, 2 x |v| + (v < 0), so that -0 stays apart from 0 (the DOS
// edition prints -0.00); a magnitude may take all 64 bits.

// Below this a double holds every integer; from here on a value is also
// kept exactly, as a BigInt.
export const kExactLimit = 2 ** 53;

// The column's numbers as doubles (`values`, the fast path that sorting and
// layout use) and, for each number of 2^53 or more in magnitude, its exact
// value (`exact`, index to BigInt).
export function unpackColumn(text, n, signed = false) {
  const packed = atob(text);
  const values = new Float64Array(n);
  let k = 0, value = 0, scale = 1, negative = false, long = false;
  for (let p = 0; p < packed.length; p++) {
    const b = packed.charCodeAt(p);
    if (scale === 1) negative = (b & 1) === 1;
    value += (b & 127) * scale;
    if (b >= 128) {
      scale *= 128;
      if (scale >= 562949953421312) long = true;  // 128^7: the eighth byte
      continue;
    }
    if (signed) { const m = Math.floor(value / 2); values[k++] = negative ? -m : m; } else values[k++] = value;
    value = 0;
    scale = 1;
  }
  return { values, exact: long ? readLongNumbers(packed, values, signed) : new Map() };
}

// Seven varint bytes hold 49 bits, which the loop above sums without loss;
// a number of eight bytes or more may have rounded there. Those are read
// again as BigInts, kept where they reach 2^53, and their doubles mended
// (apart from the loop above, which BigInts would slow down).
function readLongNumbers(packed, values, signed) {
  const exact = new Map();
  for (let p = 0, first = 0, k = 0; p < packed.length; p++) {
    if (packed.charCodeAt(p) >= 128) continue;
    if (p - first >= 7) {
      let whole = 0n;
      for (let q = p; q >= first; q--) whole = (whole << 7n) | BigInt(packed.charCodeAt(q) & 127);
      const v = !signed ? whole : (packed.charCodeAt(first) & 1) === 1 ? -(whole >> 1n) : whole >> 1n;
      if (v >= kExactLimit || v <= -kExactLimit) exact.set(k, v);
      values[k] = Number(v);
    }
    k++;
    first = p + 1;
  }
  return exact;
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
