// The search box: paths containing the text, the largest hundred listed
// and every hit marked on the map. "/" anywhere goes to the box; arrow keys
// move from the box through the hits; Escape leaves the search (the next
// Escape goes up a level, as everywhere else).
import { createFinder, hitMarks } from './search.mjs';
import { humanBytes } from './numbers.mjs';

const kShown = 100;

export function createSearchView({ tree, texts, search, results, tell, open, onHits, leave }) {
  const find = createFinder(tree);
  let timer = 0;

  function showResults() {
    const text = search.value;
    results.replaceChildren();
    if (text === '') { onHits(null); return; }
    const found = find(text);
    onHits(hitMarks(tree, found));
    const shown = found.slice(0, kShown);
    for (const i of shown) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = humanBytes(tree.exactBytes(i)) + '  ' + tree.pathOf(i);
      b.title = texts.describe(i);
      b.addEventListener('click', () => open(i));
      b.addEventListener('focus', () => tell(texts.describe(i)));
      results.append(b);
    }
    const note = document.createElement('p');
    note.textContent = found.length === 0 ? 'No directory path contains that text.' :
      found.length > shown.length ? found.length + ' directories; the ' + shown.length + ' largest are listed, all are marked on the map.' :
        found.length + ' found.';
    results.append(note);
  }

  function leaveSearch() {
    clearTimeout(timer);
    search.value = '';
    showResults();
    leave();
  }

  const hitButtons = () => [...results.querySelectorAll('button')];

  // Typing waits for a pause; Enter searches at once and goes to the first hit.
  search.addEventListener('input', () => { clearTimeout(timer); timer = setTimeout(showResults, 120); });
  search.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'ArrowDown') {
      event.preventDefault();
      clearTimeout(timer);
      if (event.key === 'Enter' || results.childElementCount === 0) showResults();
      const first = hitButtons()[0];
      if (first) first.focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      leaveSearch();
    }
  });
  results.addEventListener('keydown', (event) => {
    const buttons = hitButtons();
    const at = buttons.indexOf(document.activeElement);
    if (at < 0) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const next = at + (event.key === 'ArrowDown' ? 1 : -1);
      if (next < 0) search.focus(); else if (next < buttons.length) buttons[next].focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      leaveSearch();
    }
  });
  // "/" from anywhere but a text field.
  document.addEventListener('keydown', (event) => {
    if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return;
    event.preventDefault();
    search.focus();
    search.select();
  });
}
