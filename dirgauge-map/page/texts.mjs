// The sentences the page says about a directory, a tile or a row: exact
// bytes with their human size, shares as the report printed them.
import { exactMinus, exactSum, humanBytes, signedBytes, signedHuman } from './numbers.mjs';

export function createTexts(tree, growth) {
  const bytesAndHuman = (v) => v + ' bytes (' + humanBytes(v) + ')';

  function describe(i) {
    let text = tree.pathOf(i) + ' \u2014 ' + bytesAndHuman(tree.exactBytes(i)) + ', %rel ' + tree.relText(i) +
      ' %, %abs ' + tree.absText(i) + ' %';
    if (growth) {
      const c = growth.exactChange(i);
      text += growth.isNew(i) ? ', new' : ', was ' + growth.exactBefore(i) + ' bytes, ' + signedBytes(c) + ' (' + signedHuman(c) + ')';
    }
    return text;
  }

  // The bytes of a directory's subdirectories too small to draw: its total
  // less the tiles drawn for it.
  function restBytes(i, shown) {
    const drawn = exactSum(tree.children(i).slice(0, shown).map((c) => tree.exactBytes(c)));
    return exactMinus(exactMinus(tree.exactBytes(i), drawn), tree.exactOwn(i));
  }

  function tileText(item) {
    if (item.kind === 'dir') return describe(item.node);
    if (item.kind === 'files') return 'files directly in ' + tree.pathOf(item.node) + ' \u2014 ' + bytesAndHuman(tree.exactOwn(item.node));
    return 'smaller directories in ' + tree.pathOf(item.node) + ' \u2014 ' + bytesAndHuman(restBytes(item.node, item.shown));
  }

  function rowText(r) {
    if (r.kind === 'dir') return describe(r.node);
    if (r.kind === 'files') return 'files directly in ' + tree.pathOf(r.node) + ' \u2014 ' + bytesAndHuman(tree.exactOwn(r.node));
    return tree.pathOf(growth.goneParent[r.node]) + '\\' + growth.goneName(r.node) + ' \u2014 gone, was ' +
      bytesAndHuman(growth.exactGoneBytes(r.node));
  }

  return { describe, tileText, rowText };
}
