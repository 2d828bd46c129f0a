// Standard output of the POSIX host: the kind of a handle, single writes
// (each after the report's kept blocks), and the report's blocks kept in
// the process's GatheredOutput and sent many at a time.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace dirgauge {

// What a flavour makes of a write's outcome: `raw` carries the host's
// errno, the result the flavour's own error codes. Null: the host's errno.
using WriteTranslation = WriteOutcome (*)(int handle, WriteOutcome raw);

HandleKind KindOfHostHandle(int handle);

// Writes `size` bytes to `handle` once the report's kept blocks are out: a
// stop's message, and any text written as it comes, follow them.
WriteOutcome WriteAfterKeptBlocks(int handle, const char* data, std::size_t size, WriteTranslation translate);

class GatheringOutput final : public BlockOutput {
 public:
  explicit GatheringOutput(WriteTranslation translate) : translate_(translate) {}

  Handed Hand(const char* data, std::size_t size) override;
  Delivery Flush() override;
  void Drop() override;

 private:
  WriteTranslation translate_;
};

}  // namespace dirgauge
