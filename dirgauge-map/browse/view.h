// The state of the whole screen: the browser, the reports' names, and what
// is typed or said.
#pragma once

#include <string>
#include <vector>

#include "dirgauge-map/browse/browser.h"
#include "dirgauge-map/browse/display_text.h"

namespace dgmap::browse {

struct ReportLabel {
  std::string name;  // as given on the command line ("-": standard input)
  bool complete = true;
};

struct View {
  const Browser* browser = nullptr;
  std::vector<ReportLabel> reports;  // the older first
  Charset charset = Charset::Ascii;
  bool help = false;
  bool prompting = false;
  std::string prompt;  // the search text being typed (bytes as typed)
  std::string note;    // a message for the status line (safe text)
};

}  // namespace dgmap::browse
