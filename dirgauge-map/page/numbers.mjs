// Numbers for people. Byte counts come as numbers below 2^53 and as BigInts
// from there on (see columns.mjs); every text here is exact for both.
import { kExactLimit } from './columns.mjs';

// A BigInt that fits a double's integers goes back to being a number, so
// that a value has one form.
export function canonical(big) {
  return big < BigInt(kExactLimit) && big > -BigInt(kExactLimit) ? Number(big) : big;
}

// a - b exactly. Two doubles' difference is exact whenever it is below 2^53.
export function exactMinus(a, b) {
  if (typeof a === 'number' && typeof b === 'number') {
    const d = a - b;
    if (Math.abs(d) < kExactLimit) return d;
  }
  return canonical(BigInt(a) - BigInt(b));
}

// The sum of exact values: doubles while every partial sum stays below 2^53.
export function exactSum(values) {
  let sum = 0;
  for (const v of values) {
    if (typeof v === 'number' && typeof sum === 'number') {
      const next = sum + v;
      if (Math.abs(next) < kExactLimit) { sum = next; continue; }
    }
    sum = BigInt(sum) + BigInt(v);
  }
  return typeof sum === 'bigint' ? canonical(sum) : sum;
}

export function isNegative(v) { return typeof v === 'bigint' ? v < 0n : v < 0; }
export function isPositive(v) { return typeof v === 'bigint' ? v > 0n : v > 0; }

const kUnits = ['KiB', 'MiB', 'GiB', 'TiB', 'PiB', 'EiB'];

// Binary units: below 1024 bytes the integer and " B"; otherwise one
// decimal, rounded half away from zero from the integer itself, in the
// smallest unit in which the rounded value is below 1024.0 (1,048,575 bytes
// are "1.0 MiB"). A negative size is "-" and its magnitude's text.
export function humanBytes(v) {
  if (isNegative(v)) return '-' + humanBytes(-v);
  if (v < 1024) return String(v) + ' B';
  // Up to 2^44 every step below is exact in doubles (20 x v stays under
  // 2^49); larger sizes take BigInts.
  if (typeof v === 'number' && v < 2 ** 44) {
    for (let u = 1; ; u++) {
      const unit = 1024 ** u;
      const tenths = Math.floor((20 * v + unit) / (2 * unit));
      if (tenths < 10240) return Math.floor(tenths / 10) + '.' + (tenths % 10) + ' ' + kUnits[u - 1];
    }
  }
  const big = BigInt(v);
  for (let u = 1; ; u++) {
    const unit = 1024n ** BigInt(u);
    const tenths = (20n * big + unit) / (2n * unit);
    if (tenths < 10240n || u === kUnits.length) return tenths / 10n + '.' + (tenths % 10n) + ' ' + kUnits[u - 1];
  }
}

// The exact count grouped in threes for a person to read:
// "9,223,372,036,854,775,807", "-1,024", "0".
export function groupedBytes(v) {
  const digits = String(v);
  const sign = digits.startsWith('-') ? '-' : '';
  const magnitude = sign ? digits.slice(1) : digits;
  let grouped = '';
  for (let end = magnitude.length; end > 0; end -= 3) grouped = magnitude.slice(Math.max(0, end - 3), end) + (grouped ? ',' + grouped : '');
  return sign + grouped;
}

// A change: "+" before a growth, nothing before 0, "-" before a shrink.
export function signedBytes(v) { return (isPositive(v) ? '+' : '') + groupedBytes(v); }
export function signedHuman(v) { return (isPositive(v) ? '+' : '') + humanBytes(v); }

// A share as the report printed it, from its hundredths (-0 prints as
// -0.00); `text`, where the report's text did not fit, wins.
export function shareText(hundredths, text) {
  if (text !== undefined) return text;
  const m = Math.abs(hundredths);
  return (hundredths < 0 || Object.is(hundredths, -0) ? '-' : '') + Math.floor(m / 100) + '.' + String(m % 100).padStart(2, '0');
}
