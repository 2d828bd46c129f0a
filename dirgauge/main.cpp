#include <cstddef>

#include "dirgauge/dirgauge.h"
#include "platform/host.h"

namespace {
// Deep trees recurse deeply; the stack is reserved, not committed, so only
// the depth actually reached costs memory.
constexpr std::size_t kStackBytes = std::size_t{512} << 20;
}  // namespace

int main(int argc, char** argv) {
  auto host = dirgauge::NewHost32Platform();
  return host->RunWithStack(kStackBytes, [&] { return dirgauge::RunDirgauge(*host, argc, argv); });
}
