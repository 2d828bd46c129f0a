#include "dirgauge16/edition16.h"

#include <cstddef>

#include "dirgauge16/runtime_error.h"
#include "report/edition.h"
#include "report/size_field.h"

namespace dirgauge {

static_assert(Edition<Edition16>);

namespace {

// The DOS heap: the program asks DOS for at most 640 KB beyond its stack and
// takes the tree from it, 8 bytes at a time. A node held a 256-byte string,
// a longint, two 6-byte reals and a pointer (276 bytes), a link two
// pointers. The root costs its node and the empty link that ends its list
// (288 bytes); every other directory adds its link in the parent's list
// (296 bytes).
constexpr std::size_t kHeapBytes = 655'360;
constexpr std::size_t kNodeBytes = 280;
constexpr std::size_t kLinkBytes = 8;
constexpr std::size_t kRootBytes = kNodeBytes + kLinkBytes;
constexpr std::size_t kDirectoryBytes = kNodeBytes + 2 * kLinkBytes;
constexpr std::size_t kDirectoriesThatFit = 2'214;
static_assert(kRootBytes + (kDirectoriesThatFit - 1) * kDirectoryBytes <= kHeapBytes);
static_assert(kRootBytes + (kDirectoriesThatFit - 1) * kDirectoryBytes + kNodeBytes > kHeapBytes,
              "the node of one more directory must not fit");

// The DOS stack: 16,384 bytes. Each level of the scan takes a frame of 580
// bytes (its 256-byte child path, its search record, the copy of its path
// parameter and the call itself), and on entry 580 + 512 bytes must remain.
// The main block holds 528 bytes: its 256-byte scratch string, the 256-byte
// temporary of the string it passes on and 16 bytes of call overhead. So the
// base and 25 levels below it fit (528 + 25 * 580 = 15,028 used, 1,356
// left) and a 26th level does not (15,608 used, 776 left).
constexpr std::size_t kStackBytes = 16'384;
constexpr std::size_t kScanFrameBytes = 580;
constexpr std::size_t kStackMargin = 512;
constexpr std::size_t kMainBlockBytes = 528;
constexpr std::size_t kLevelsThatFit = 25;
constexpr std::size_t StackNeededToEnter(std::size_t level) {
  return kMainBlockBytes + level * kScanFrameBytes + kScanFrameBytes + kStackMargin;
}
static_assert(StackNeededToEnter(kLevelsThatFit) <= kStackBytes);
static_assert(StackNeededToEnter(kLevelsThatFit + 1) > kStackBytes, "one more level must not fit");

}  // namespace

Edition16::Edition16(Platform& host, ReportFile& out) : host_(host), out_(out), stack_used_(kMainBlockBytes) {}

void* Edition16::FromDosHeap(std::size_t dos_bytes, std::size_t host_bytes, CodePlace place) {
  if (kHeapBytes - heap_used_ < dos_bytes) RunError(host_, kRunErrorHeapOverflow, place);
  heap_used_ += dos_bytes;
  void* storage = arena_.Allocate(host_bytes);
  // The host running out is no DOS error, but the run cannot go on either,
  // and 203 is the number a user of the program already knows for it.
  if (storage == nullptr) RunError(host_, kRunErrorHeapOverflow, place);
  return storage;
}

void Edition16::StopForPathRoom(PathStep step) {
  RunError(host_, kRunErrorHeapOverflow, step == PathStep::kBase ? place::kBasePath : place::kChildPath);
}

Edition16::Share Edition16::Percent(std::int64_t part, std::int64_t whole) {
  if (whole == 0) RunError(host_, kRunErrorDivisionByZero, place::kCapacityShare);
  return Percent48(part, whole);
}

TreeTree<Edition16>* Edition16::NewNode() {
  return static_cast<TreeTree<Edition16>*>(FromDosHeap(kNodeBytes, sizeof(TreeTree<Edition16>), place::kNewNode));
}

NextList<Edition16>* Edition16::NewLink() {
  return static_cast<NextList<Edition16>*>(FromDosHeap(kLinkBytes, sizeof(NextList<Edition16>), place::kNewLink));
}

void Edition16::StopForHost(HostStatus status) {
  if (status == HostStatus::kOutOfDescriptors) RunError(host_, kRunErrorTooManyOpenFiles, place::kSearchDirectory);
  RunError(host_, kRunErrorHeapOverflow, place::kHostMemory);
}

Edition16::CallFrame::CallFrame(Edition16& edition) : edition_(edition) {
  if (kStackBytes - edition.stack_used_ < kScanFrameBytes + kStackMargin) {
    RunError(edition.host_, kRunErrorStackOverflow, place::kScanStackCheck);
  }
  edition.stack_used_ += kScanFrameBytes;
}

Edition16::CallFrame::~CallFrame() { edition_.stack_used_ -= kScanFrameBytes; }

void Edition16::WriteSize(std::int64_t size) {
  char field[kSizeFieldMax];
  out_.Write({field, FormatSizeField(size, field)}, place::kWriteSize);
}

void Edition16::WriteShare(Share share, ShareColumn column) {
  char field[kShareFieldRoom48 + 2];
  std::size_t length = FormatReal48(share, field);
  field[length++] = '%';
  field[length++] = ' ';
  out_.Write({field, length},
             column == ShareColumn::kOfParent ? place::kWriteShareOfParent : place::kWriteShareOfDrive);
}

void Edition16::WriteIndent(std::int32_t blanks) {
  for (std::int32_t blank = 1; blank <= blanks; ++blank) out_.Write(" ", place::kWriteIndentBlank);
}

void Edition16::WritePathAndLineEnd(PathType path) { out_.WriteLine(Printable(path), place::kWritePath); }

}  // namespace dirgauge
