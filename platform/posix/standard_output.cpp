/*
 * Blocks collect in one buffer that GatheringOutput and the direct writes share, and it is sent
 * when a block is refused or on Flush. Both routes pass their outcome through the caller's
 * translation, if there is one.
 */
#include "platform/posix/standard_output.h"

#include <sys/stat.h>

#include "platform/posix/gathered_output.h"
#include "platform/posix/host_write.h"

namespace dirgauge {

namespace {

constexpr int kStandardOutput = 1;

static_assert(GatheredOutput::kCapacity == BlockOutput::kMostKept);

WriteOutcome Translated(WriteTranslation translate, int handle, WriteOutcome raw) {
  return translate != nullptr ? translate(handle, raw) : raw;
}

}  // namespace

HandleKind KindOfHostHandle(int handle) {
  struct stat info {};
  // /dev/null counts as a character device just as a terminal does; a handle that fstat rejects
  // falls through to kFileOrPipe.
  if (fstat(handle, &info) == 0 && S_ISCHR(info.st_mode)) return HandleKind::kCharacterDevice;
  return HandleKind::kFileOrPipe;
}

WriteOutcome WriteAfterKeptBlocks(int handle, const char* data, std::size_t size, WriteTranslation translate) {
  GatheredOutput::OfStandardOutput().SendBeforeEnding();
  return Translated(translate, handle, WriteToDescriptor(handle, data, size));
}

// After a complete Flush nothing is kept, and a block fits.
BlockOutput::Handed GatheringOutput::Hand(const char* data, std::size_t size) {
  GatheredOutput& kept = GatheredOutput::OfStandardOutput();
  if (kept.Add(data, size)) return {true, {}};
  const Delivery first = Flush();
  // The new block was not added here, so the caller still has to hand it over again.
  if (!first.complete) return {false, first};
  return {kept.Add(data, size), first};
}

Delivery GatheringOutput::Flush() {
  GatheredOutput& kept = GatheredOutput::OfStandardOutput();
  if (kept.Held() == 0) return {};
  const WriteOutcome outcome = Translated(translate_, kStandardOutput, kept.SendSome());
  // Completeness is judged by what is still held, so a partial send without an error is also
  // incomplete.
  return {outcome.written, outcome.error, kept.Held() == 0};
}

void GatheringOutput::Drop() { GatheredOutput::OfStandardOutput().Drop(); }

}  // namespace dirgauge
