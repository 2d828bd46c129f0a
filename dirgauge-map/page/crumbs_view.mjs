// The breadcrumb of the directory shown, in at most two lines: where the
// path is longer, its middle is one button that lists the levels it stands
// for, so that each of them stays one press away.
import { shortenCrumbs } from './crumbs.mjs';

const kLines = 2;
const kGap = 2;          // between two crumbs, as the style has it
const kPadding = 10;     // a crumb's padding and border, as the style has it
const kSeparator = '\\';
const kTarget = 24;       // the least width of a crumb: one a finger can hit

export function createCrumbs({ tree, nav, menu, measureIn, open }) {
  let font = null;
  let measure = null;
  let hidden = [];  // the levels the middle button stands for

  const label = (node) => (node === 0 ? tree.nameOf(0) || '(base)' : tree.nameOf(node));

  function crumb(node, current, k, cap) {
    const item = document.createElement('span');
    item.className = 'crumb';
    if (k > 0) {
      const s = document.createElement('span');
      s.className = 'sep';
      s.textContent = kSeparator;
      item.append(s);
    }
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label(node);
    b.title = label(node);
    b.style.maxWidth = cap + 'px';
    if (node === current) { b.disabled = true; b.setAttribute('aria-current', 'location'); }
    b.addEventListener('click', () => open(node));
    item.append(b);
    return item;
  }

  function middle(count) {
    const item = document.createElement('span');
    item.className = 'crumb';
    const s = document.createElement('span');
    s.className = 'sep';
    s.textContent = kSeparator;
    const b = document.createElement('button');
    b.type = 'button';
    b.id = 'crumbs-more';
    b.textContent = '\u2026';
    b.title = count + ' levels between: press to list them';
    b.setAttribute('aria-label', count + ' levels between: list them');
    b.setAttribute('aria-expanded', 'false');
    b.setAttribute('aria-controls', 'crumbmenu');
    b.addEventListener('click', () => (menu.hidden ? listHidden(b) : closeMenu()));
    item.append(s, b);
    return item;
  }

  function listHidden(button) {
    const fragment = document.createDocumentFragment();
    for (const node of hidden) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = label(node);
      b.addEventListener('click', () => { closeMenu(); open(node); });
      fragment.append(b);
    }
    menu.replaceChildren(fragment);
    menu.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    const first = menu.querySelector('button');
    if (first) first.focus();
  }

  function closeMenu() {
    menu.hidden = true;
    menu.replaceChildren();
    const more = document.getElementById('crumbs-more');
    if (more) more.setAttribute('aria-expanded', 'false');
  }

  menu.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    closeMenu();
    const more = document.getElementById('crumbs-more');
    if (more) more.focus();
  });

  function show(current) {
    closeMenu();
    if (font === null) {
      const f = getComputedStyle(nav);
      font = f.fontWeight + ' ' + f.fontSize + ' ' + f.fontFamily;
      measure = measureIn(font);
    }
    const chain = [];
    for (let at = current; at >= 0; at = tree.parent[at]) chain.push(at);
    chain.reverse();
    const lineWidth = Math.max(1, nav.clientWidth - 2);
    // One crumb never wider than most of a line (its text is cut with an
    // ellipsis; the whole name is its title).
    const cap = Math.max(48, Math.floor(lineWidth * 0.6));
    const separator = measure(kSeparator) + 4;
    const width = (text, k) => Math.min(cap, Math.max(kTarget, Math.ceil(measure(text)) + kPadding)) + (k > 0 ? Math.ceil(separator) : 0) + 1;
    const widths = chain.map((node, k) => width(label(node), k));
    const { head, tail } = shortenCrumbs(widths, width('\u2026', 1), lineWidth, kGap, kLines);
    const items = [];
    for (let k = 0; k < head; k++) items.push(crumb(chain[k], current, k, cap));
    hidden = chain.slice(head, chain.length - tail);
    if (hidden.length > 0) items.push(middle(hidden.length));
    for (let k = chain.length - tail; k < chain.length; k++) items.push(crumb(chain[k], current, k, cap));
    nav.replaceChildren(...items);
  }

  return { show, close: closeMenu };
}
