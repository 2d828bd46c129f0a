// The search box: paths containing the text, the largest hundred shown.
import { createFinder } from './search.mjs';
import { humanBytes } from './numbers.mjs';

const kShown = 100;

export function createSearchView({ tree, texts, search, results, tell, open }) {
  const find = createFinder(tree);
  let timer = 0;

  function showResults() {
    const text = search.value;
    results.replaceChildren();
    if (text === '') return;
    const found = find(text);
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
      found.length > shown.length ? found.length + ' directories; the ' + shown.length + ' largest are shown.' : found.length + ' found.';
    results.append(note);
  }

  // Typing waits for a pause; Enter searches at once and goes to the first hit.
  search.addEventListener('input', () => { clearTimeout(timer); timer = setTimeout(showResults, 120); });
  search.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { clearTimeout(timer); showResults(); const b = results.querySelector('button'); if (b) b.focus(); }
    if (event.key === 'Escape') { search.value = ''; showResults(); }
  });
}
