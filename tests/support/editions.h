// The two programs as the host tests run them: where each binary is and the
// few ways their reports differ in form. A test file lists an edition only
// when its build defines where the binary is.
#pragma once

#include <string>
#include <vector>

namespace dirgauge::testing {

struct Edition {
  std::string name;
  std::string program;
  std::string rule;       // the header's last line and the closing rule
  bool blank_after_path;  // dirgauge ends every path with a blank
  bool short_names;       // dirgauge16 shows 8.3 names
};

#ifdef DIRGAUGE_PATH
inline std::vector<Edition> Editions() {
  std::vector<Edition> editions = {{"dirgauge", DIRGAUGE_PATH, std::string(58, '-'), true, false}};
#ifdef DIRGAUGE16_PATH
  editions.push_back({"dirgauge16", DIRGAUGE16_PATH, std::string(57, '-'), false, true});
#endif
  return editions;
}
#endif

}  // namespace dirgauge::testing
