#include "dirgauge/edition32.h"

#include <cstring>
#include <string>

#include "dirgauge/share32.h"
#include "platform/printable.h"
#include "report/edition.h"
#include "report/size_field.h"

namespace dirgauge {

static_assert(Edition<Edition32>);

namespace {

// Room the scan keeps free below its frame: far more than one level and the
// writer's deepest call need, so the stop comes before any real overflow.
constexpr std::size_t kStackReserve = std::size_t{256} * 1024;

struct Run {
  Platform* host = nullptr;
  ReportStream* out = nullptr;
  Arena* arena = nullptr;
  Edition32::Stops stops{};
  PrintablePaths paths;  // of this run's tree: the arena's storage is not reused within it
  std::string line;
};
Run run;

void* Allocate(std::size_t bytes) {
  void* storage = run.arena->Allocate(bytes);
  if (storage == nullptr) run.stops.out_of_memory();
  return storage;
}

template <class T>
const T* Checked(const T* made) {
  if (made == nullptr) run.stops.out_of_memory();
  return made;
}

}  // namespace

void Edition32::Bind(Platform& host, ReportStream& out, Arena& arena, Stops stops) {
  run = Run{&host, &out, &arena, stops, {}, {}};
}

Platform& Edition32::Host() { return *run.host; }
ReportStream& Edition32::Out() { return *run.out; }

Edition32::PathType Edition32::BasePath(std::string_view text) {
  return Checked(PathChain::Base(*run.arena, text));
}

Edition32::PathType Edition32::JoinPath(PathType parent, const char* name) {
  return Checked(PathChain::Child(*run.arena, parent, name));
}

Edition32::Share Edition32::Percent(std::int64_t part, std::int64_t whole) {
  return whole == 0 ? 0.0F : Percent32(part, whole);
}

TreeTree<Edition32>* Edition32::NewNode() {
  return static_cast<TreeTree<Edition32>*>(Allocate(sizeof(TreeTree<Edition32>)));
}

NextList<Edition32>* Edition32::NewLink() {
  return static_cast<NextList<Edition32>*>(Allocate(sizeof(NextList<Edition32>)));
}

Edition32::CallFrame::CallFrame() {
  if (run.host->StackLeft() < kStackReserve) run.stops.stack_overflow();
}

void Edition32::WriteSize(std::int64_t size) {
  char field[kSizeFieldMax];
  run.out->Put({field, FormatSizeField(size, field)});
}

void Edition32::WriteShare(Share share, ShareColumn /*column*/) {
  char field[kShareFieldRoom32 + 2];
  std::size_t length = FormatShare32(share, field);
  field[length++] = '%';
  field[length++] = ' ';
  run.out->Put({field, length});
}

void Edition32::WriteIndentBlank() { run.out->PutChar(' '); }

void Edition32::WritePathAndLineEnd(PathType path) {
  run.line.assign(run.paths.Of(path));
  run.line += " \r\n";
  run.out->Put(run.line);
}


}  // namespace dirgauge
