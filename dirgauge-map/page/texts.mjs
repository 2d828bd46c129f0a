// The sentences the page says about a directory, a tile or a row: exact
// bytes grouped in threes with their human size, shares as the report
// printed them.
import { exactMinus, exactSum, groupedBytes, humanBytes, signedBytes, signedHuman } from './numbers.mjs';

export const kCutLabel = 'not in the report';

export function createTexts(tree, growth) {
  const bytesAndHuman = (v) => groupedBytes(v) + ' bytes (' + humanBytes(v) + ')';
  const changeText = (c) => signedBytes(c) + ' bytes (' + signedHuman(c) + ')';

  function describe(i) {
    let text = tree.pathOf(i) + ' \u2014 ' + bytesAndHuman(tree.exactBytes(i)) + ', %rel ' + tree.relText(i) +
      ' %, %abs ' + tree.absText(i) + ' %';
    if (growth) {
      text += growth.isNew(i) ? ', new' : ', was ' + groupedBytes(growth.exactBefore(i)) + ' bytes, ' + changeText(growth.exactChange(i));
    }
    return text;
  }

  // The bytes of a directory's subdirectories too small to draw: its total
  // less the tiles drawn for it.
  function restBytes(i, shown) {
    const drawn = exactSum(tree.children(i).slice(0, shown).map((c) => tree.exactBytes(c)));
    return exactMinus(exactMinus(tree.exactBytes(i), drawn), tree.exactOwn(i));
  }

  function ownFiles(i) {
    let text = 'files directly in ' + tree.pathOf(i) + ' \u2014 ' + bytesAndHuman(tree.exactOwn(i));
    if (growth) text += growth.isNew(i) ? ', new' : ', ' + changeText(growth.exactOwnChange(i));
    return text;
  }

  // In a report cut short within `i`, its bytes less those of the
  // subdirectories it shows: its own files and the directories after the
  // cut, which the report does not tell apart.
  function cutBytes(i) {
    return kCutLabel + ': ' + bytesAndHuman(tree.exactOwn(i)) + ' of ' + tree.pathOf(i) +
      ' (the report stops within it: its own files and the directories after the stop)';
  }

  function smaller(item) {
    return item.folded + ' smaller ' + (item.folded === 1 ? 'directory' : 'directories') + ' in ' + tree.pathOf(item.node) +
      ' \u2014 ' + bytesAndHuman(restBytes(item.node, item.shown));
  }

  function tileText(item) {
    if (item.kind === 'dir') return describe(item.node);
    if (item.kind === 'files') return ownFiles(item.node);
    if (item.kind === 'cut') return cutBytes(item.node);
    return smaller(item);
  }

  function goneText(k) {
    return tree.pathOf(growth.goneParent[k]) + '\\' + growth.goneName(k) + ' \u2014 gone, was ' + bytesAndHuman(growth.exactGoneBytes(k));
  }

  // A row of the list: {kind: 'dir'|'files'|'cut'|'gone', node}.
  function rowText(r) {
    if (r.kind === 'gone') return goneText(r.node);
    return tileText(r);
  }

  // The size a tile's header shows, where it fits: its bytes, or in the
  // growth view its change (none where nothing changed).
  function tileSize(item) {
    if (growth) {
      const change = item.kind === 'dir' ? growth.exactChange(item.node) : item.kind === 'files' ? growth.exactOwnChange(item.node) : 0;
      return change === 0 ? '' : signedHuman(change);
    }
    if (item.kind === 'dir') return humanBytes(tree.exactBytes(item.node));
    if (item.kind === 'rest') return humanBytes(restBytes(item.node, item.shown));
    return humanBytes(tree.exactOwn(item.node));
  }

  return { describe, tileText, rowText, goneText, tileSize, bytesAndHuman, changeText };
}
