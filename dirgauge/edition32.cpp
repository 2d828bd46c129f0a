#include "dirgauge/edition32.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dirgauge/share32.h"
#include "report/edition.h"
#include "report/report_format.h"
#include "report/size_field.h"

namespace dirgauge {

static_assert(Edition<Edition32>);

namespace {

// Room the scan keeps free below its frame: far more than one level and the
// writer's deepest call need, so the stop comes before any real overflow.
constexpr std::size_t kStackReserve = std::size_t{256} * 1024;

// What follows a path, as one piece for a character device.
constexpr std::string_view kPathLineEnd = " \r\n";
constexpr std::string_view kAfterPath = report_format::kDirgauge.after_path;
static_assert(kPathLineEnd.substr(0, kAfterPath.size()) == kAfterPath &&
              kPathLineEnd.substr(kAfterPath.size()) == report_format::kLineEnd);

}  // namespace

void* Edition32::Allocate(std::size_t bytes) {
  void* storage = arena_.Allocate(bytes);
  if (storage == nullptr) stops_.out_of_memory(host_);
  return storage;
}

void Edition32::StopForPathRoom(PathStep /*step*/) {
  stops_.out_of_memory(host_);
  std::abort();  // the stops do not return
}

Edition32::Share Edition32::Percent(std::int64_t part, std::int64_t whole) {
  return whole == 0 ? 0.0F : Percent32(part, whole);
}

// The storage is only cast and no constructor runs here, so default member initializers would not
// take effect.
TreeTree<Edition32>* Edition32::NewNode() {
  return static_cast<TreeTree<Edition32>*>(Allocate(sizeof(TreeTree<Edition32>)));
}

NextList<Edition32>* Edition32::NewLink() {
  return static_cast<NextList<Edition32>*>(Allocate(sizeof(NextList<Edition32>)));
}

void Edition32::StopForHost(HostStatus status) {
  if (status == HostStatus::kOutOfDescriptors) stops_.out_of_descriptors(host_);
  // Any status other than exhausted descriptors is reported as lack of memory.
  stops_.out_of_memory(host_);
  std::abort();  // the stops do not return
}

Edition32::CallFrame::CallFrame(Edition32& edition) {
  if (edition.host_.StackLeft() < kStackReserve) edition.stops_.stack_overflow(edition.host_);
}

void Edition32::WriteSize(std::int64_t size) {
  char field[kSizeFieldMax];
  out_.Put({field, FormatSizeField(size, field)});
}

void Edition32::WriteShare(Share share, ShareColumn /*column*/) {
  // The two extra bytes hold the percent sign and the blank added below.
  char field[kShareFieldRoom32 + 2];
  std::size_t length = FormatShare32(share, field);
  field[length++] = '%';
  field[length++] = ' ';
  out_.Put({field, length});
}

// The count must not be negative: the cast would turn -1 into a huge number.
void Edition32::WriteIndent(std::int32_t blanks) { out_.PutBlanks(static_cast<std::size_t>(blanks)); }

void Edition32::WritePathAndLineEnd(PathType path) { out_.Put(Printable(path), kPathLineEnd); }

}  // namespace dirgauge
