// The list's number columns: each as wide as its title and its widest text,
// the name taking what is left; where the name would be left with less
// than its share, the columns that may go go, in the order given. Pure: the
// texts are measured by the functions given.

const kGap = 4;       // between two columns, as the list's style has it
const kPadding = 4;   // added to each number column

export function fitColumns({ titles, samples, droppable, width, measureTitle, measureText, nameShare = 0.4, nameAtLeast = 96 }) {
  const widths = titles.map((title, c) => Math.max(measureTitle(title), samples[c] === undefined ? 0 : measureText(samples[c])));
  let shown = titles.map((_, c) => c);
  const taken = () => shown.reduce((sum, c) => sum + Math.ceil(widths[c] + kPadding) + kGap, 0);
  const wanted = Math.max(nameAtLeast, width * nameShare);
  for (const c of droppable) {
    if (width - taken() >= wanted) break;
    shown = shown.filter((s) => s !== c);
  }
  return { shown, widths: shown.map((c) => widths[c]) };
}
