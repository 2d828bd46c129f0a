#include "dirgauge-map/browse/browse.h"

#include <unistd.h>

#include <clocale>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "dirgauge-map/browse/browser.h"
#include "dirgauge-map/browse/display_text.h"
#include "dirgauge-map/browse/layout.h"
#include "dirgauge-map/browse/model.h"
#include "dirgauge-map/browse/session.h"
#include "dirgauge-map/browse/terminal.h"
#include "dirgauge-map/browse/view.h"

namespace dgmap {

std::string BrowseRefusal() {
  if (::isatty(STDOUT_FILENO) == 0)
    return "--browse needs a terminal on standard output; for a file, make the page (-o map.html) or a list (--top N)";
  return {};
}

bool Browse(const std::vector<std::unique_ptr<LoadedReport>>& reports, std::string& error) {
  const LoadedReport& newer = *reports.back();
  if (newer.tree.empty()) {
    error = (newer.label == "-" ? std::string("standard input") : newer.label) + ": no directory to browse";
    return false;
  }
  // Reading leaves freed blocks in the heap; back to the system with them
  // before the screen takes memory of its own, so that the whole run needs
  // no more than reading does.
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
  // Names are shown in the terminal's character set, with its widths.
  (void)std::setlocale(LC_CTYPE, "");
  const browse::Model model =
      reports.size() == 1 ? browse::Model(newer.tree) : browse::Model(reports.front()->tree, newer.tree);
  browse::Browser browser(model);
  browse::View view;
  view.browser = &browser;
  view.charset = browse::LocaleCharset();
  for (const auto& report : reports) view.reports.push_back({report->label, report->end.complete});

  int signal = 0;
  {
    const std::unique_ptr<browse::Terminal> terminal = browse::Terminal::Open(error);
    if (terminal == nullptr) return false;
    signal = browse::RunSession(*terminal, view, browser);
  }  // the terminal is given back here
  if (signal != 0) browse::EndBySignal(signal);
  return true;
}

}  // namespace dgmap
