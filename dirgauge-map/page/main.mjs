// The page of dirgauge-map: a treemap of one report, or of what changed
// between two. Every name reaches the page through textContent or the
// canvas's fillText, never as markup.
import { readGrowth } from './growth.mjs';
import { writeCrumbs, writeFacts } from './header.mjs';
import { createListView } from './list_view.mjs';
import { createMapView } from './map_view.mjs';
import { createSearchView } from './search_view.mjs';
import { createTexts } from './texts.mjs';
import { readTree } from './tree.mjs';

const timings = { start: performance.now() };
const $ = (id) => document.getElementById(id);
const data = JSON.parse($('dg-data').textContent);
timings.parsed = performance.now();
const tree = readTree(data);
timings.built = performance.now();
const growth = data.view === 'growth' ? readGrowth(data, tree) : null;
const texts = createTexts(tree, growth);
const info = $('info');
const tell = (text) => { info.textContent = text; };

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

const mapView = createMapView({ tree, growth, texts, canvas: $('map'), tip: $('tip'), tell, open });
const listView = createListView({
  tree, growth, texts, list: $('list'), spacer: $('spacer'), head: $('listhead'), measure: $('map').getContext('2d'), tell, open,
});
const search = $('search');
createSearchView({ tree, texts, search, results: $('results'), tell, open });

function show(i) {
  current = tree.count === 0 ? 0 : Math.max(0, Math.min(tree.count - 1, i));
  if (tree.count > 0) {
    writeCrumbs({ tree, nav: $('crumbs'), current, open });
    listView.show(current);
    tell(texts.describe(current));
  }
  mapView.show(current);
}

window.addEventListener('hashchange', () => show(nodeOfFragment()));
document.addEventListener('keydown', (event) => {
  if (event.target === search) return;
  if (event.key === 'Backspace' || event.key === 'Escape') {
    event.preventDefault();
    if (current > 0) open(tree.parent[current]);
  }
});
window.addEventListener('resize', () => { mapView.draw(); listView.render(); });

// For tests and for scripts that drive the page: what is shown, read only.
// Bytes come as numbers below 2^53, as decimal text from there on.
const plain = (v) => (typeof v === 'bigint' ? String(v) : v);
window.dirgaugeMap = Object.freeze({
  current: () => current,
  path: (i) => (i >= 0 && i < tree.count ? tree.pathOf(i) : undefined),
  bytes: (i) => plain(tree.exactBytes(i)),
  layout: mapView.layout,
  canvasSize: mapView.canvasSize,
  timings: () => Object.assign({}, timings),
  // In the growth view: how many directories below the base grew, shrank,
  // stayed the same or are new, and how many are listed as gone.
  changes: () => (growth ? growth.counts() : null),
});

writeFacts({ data, tree, growth, facts: $('facts'), warning: $('warning') });
show(nodeOfFragment());
timings.drawn = performance.now();
