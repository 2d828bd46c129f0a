// The page of dirgauge-map: a treemap of one report, of what changed
// between two, or of a history of many. Every name reaches the page through textContent or the
// canvas's fillText, never as markup.
import { createChains } from './chains.mjs';
import { createChangesSource, growthPlaces } from './changes_rows.mjs';
import { copyText } from './copy.mjs';
import { createCrumbs } from './crumbs_view.mjs';
import { createDirectoryRows } from './directory_rows.mjs';
import { readGrowth } from './growth.mjs';
import { writeFacts, writeLegend, writeTitle } from './header.mjs';
import { readHistory } from './history.mjs';
import { createHistoryView } from './history_view.mjs';
import { cachedMeasure } from './labels.mjs';
import { createListView } from './list_view.mjs';
import { createMapView } from './map_view.mjs';
import { createSearchView } from './search_view.mjs';
import { createTexts } from './texts.mjs';
import { readTree } from './tree.mjs';

const timings = { start: performance.now() };
const $ = (id) => document.getElementById(id);
const data = JSON.parse($('dg-data').firstChild.data);
timings.parsed = performance.now();
// A history is the growth from its first report to its last, with each
// directory's bytes in every report beside it.
const history = data.view === 'history' ? readHistory(data) : null;
const tree = history ? history.tree : readTree(data);
timings.built = performance.now();
const growth = history ? history.growth : data.view === 'growth' ? readGrowth(data, tree) : null;
const texts = createTexts(tree, growth);
const info = $('info');
const tell = (text) => { info.textContent = text; };
// A chain is folded only where nothing else changed on its way: in the
// growth view a directory passed over must not hide own files that changed
// or directories gone from it.
const chains = createChains(tree, growth ? (at) => growth.ownChange(at) === 0 && growth.goneIn(at).length === 0 : undefined);

// One canvas to measure text with, its widths kept by font.
const measuring = document.createElement('canvas').getContext('2d');
const measures = new Map();
function measureIn(font) {
  if (!measures.has(font)) measures.set(font, cachedMeasure(measuring, font));
  return measures.get(font);
}

// ---- Where we are: the fragment holds the path below the base -------------
let current = 0;
function fragmentOf(i) {
  const parts = [];
  for (let at = i; at > 0; at = tree.parent[at]) parts.push(encodeURIComponent(tree.nameOf(at)));
  return '#/' + parts.reverse().join('/');
}
function nodeOfFragment() {
  const hash = location.hash;
  if (!hash.startsWith('#/') || tree.count === 0) return 0;
  let at = 0;
  for (const part of hash.slice(2).split('/')) {
    if (part === '') continue;
    let name;
    try { name = decodeURIComponent(part); } catch (e) { return at; }
    let found = -1;
    for (let c = tree.firstChild[at]; c >= 0; c = tree.nextSibling[c]) if (tree.nameOf(c) === name) { found = c; break; }
    if (found < 0) return at;
    at = found;
  }
  return at;
}
// Every move goes through the fragment, so that Back and a bookmark work.
function open(i) {
  const fragment = fragmentOf(i);
  if (location.hash === fragment) show(i); else location.hash = fragment;
}

const mapView = createMapView({
  tree, growth, texts, chains, canvas: $('map'), overlay: $('marks'), tip: $('tip'), measureIn, tell, open,
  onHover: (key) => { listView.mark(key); lines?.point(key); },
});
const listView = createListView({
  list: $('list'), spacer: $('spacer'), head: $('listhead'), measureIn, tell,
  onHover: (key) => { mapView.link(key); lines?.point(key); },
});
const lines = history && createHistoryView({ history, tree, tell, panelAfter: $('legend'), facts: $('facts'), warning: $('warning') });
const directoryRows = createDirectoryRows({ tree, growth, texts, chains, scale: () => mapView.scale(), open, tell });
const rowsFor = lines ? (i, changedOnly) => lines.directoryRows(directoryRows(i, changedOnly)) : directoryRows;
const search = $('search');
createSearchView({
  tree, texts, search, results: $('results'), tell, open, onHits: (marks) => mapView.markHits(marks), leave: () => $('map').focus(),
});
const crumbs = createCrumbs({ tree, nav: $('crumbs'), menu: $('crumbmenu'), measureIn, open });

// ---- The list: the directory shown, or (growth) the largest changes anywhere
let listing = 'directory';
let pendingRow = null;  // the row to select once its directory is shown
const changedOnly = $('changed-only');
const changesSource = growth && createChangesSource({
  changes: growth.largestChanges, place: growthPlaces({ tree, growth, texts }),
  go(holder, key) { list('directory'); pendingRow = key; open(holder); },
});
const changes = lines ? lines.changes(changesSource) : changesSource;
function list(kind) {
  listing = kind;
  $('show-directory').setAttribute('aria-pressed', String(kind === 'directory'));
  $('show-changes').setAttribute('aria-pressed', String(kind === 'changes'));
  listView.show(kind === 'changes' ? changes : rowsFor(current, changedOnly.checked));
}
if (growth) {
  $('listbar').hidden = false;
  // The legend's line is there before the first picture, which then need
  // not be drawn again for the room the legend takes.
  $('legend').textContent = 'Colour: the change';
  $('legend').hidden = false;
  $('show-directory').addEventListener('click', () => list('directory'));
  $('show-changes').addEventListener('click', () => list('changes'));
  changedOnly.addEventListener('change', () => list('directory'));
  mapView.onDrawn(() => writeLegend($('legend'), mapView.scale()));
}

function show(i) {
  current = tree.count === 0 ? 0 : Math.max(0, Math.min(tree.count - 1, i));
  // The header first: the map takes the room it leaves.
  if (tree.count > 0) {
    crumbs.show(current);
    writeTitle({ data, tree, growth, current });
    lines?.show(current);
  }
  mapView.show(current);
  if (tree.count > 0) {
    if (listing === 'directory') listView.show(rowsFor(current, changedOnly.checked)); else listView.refresh();
    if (pendingRow) { listView.selectKey(pendingRow); pendingRow = null; } else tell(texts.describe(current));
  }
}

window.addEventListener('hashchange', () => show(nodeOfFragment()));
document.addEventListener('keydown', (event) => {
  if (event.target === search || event.defaultPrevented) return;
  if (event.key === 'Backspace' || event.key === 'Escape') {
    event.preventDefault();
    if (current > 0) open(tree.parent[current]);
  }
});
window.addEventListener('resize', () => { mapView.draw(); listView.resize(); crumbs.show(current); });
$('copy').addEventListener('click', () => {
  const path = tree.count > 0 ? tree.hostPathOf(current) : '';
  copyText(path, (ok) => tell(ok ? 'Copied: ' + path : 'The browser would not copy; the path: ' + path));
});

// For tests and for scripts that drive the page: what is shown, read only.
// Bytes come as numbers below 2^53, as decimal text from there on.
const plain = (v) => (typeof v === 'bigint' ? String(v) : v);
window.dirgaugeMap = Object.freeze({
  current: () => current,
  path: (i) => (i >= 0 && i < tree.count ? tree.pathOf(i) : undefined),
  hostPath: (i) => (i >= 0 && i < tree.count ? tree.hostPathOf(i) : undefined),
  bytes: (i) => plain(tree.exactBytes(i)),
  layout: mapView.layout,
  coverage: mapView.coverage,
  marked: mapView.marked,
  tiles: mapView.tiles,
  canvasSize: mapView.canvasSize,
  listing: () => listing,
  timings: () => Object.assign({}, timings),
  // In the growth view: how many directories below the base grew, shrank,
  // stayed the same or are new, and how many are listed as gone.
  changes: () => (growth ? growth.counts() : null),
});

writeFacts({ data, tree, growth: history ? null : growth, facts: $('facts'), notCounted: $('notcounted'), warning: $('warning') });
lines?.writeFacts();
if (tree.count === 0) writeTitle({ data, tree, growth, current: 0 });
show(nodeOfFragment());
timings.drawn = performance.now();
