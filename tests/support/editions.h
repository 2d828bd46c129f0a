// The two programs as the host tests run them: where each binary is and the
// few ways their reports differ in form. A test file lists an edition only
// when its build defines where the binary is.
#pragma once

#include <string>
#include <vector>

#include "report/report_format.h"

namespace dirgauge::testing {

struct Edition {
  std::string name;
  std::string program;
  const report_format::EditionFormat* format;  // how its reports differ in form
  bool short_names;                            // dirgauge16 shows 8.3 names
};

#ifdef DIRGAUGE_PATH
inline std::vector<Edition> Editions() {
  std::vector<Edition> editions = {{"dirgauge", DIRGAUGE_PATH, &report_format::kDirgauge, false}};
#ifdef DIRGAUGE16_PATH
  editions.push_back({"dirgauge16", DIRGAUGE16_PATH, &report_format::kDirgauge16, true});
#endif
  return editions;
}
#endif

}  // namespace dirgauge::testing
