// Run-time errors of the DOS edition: the numbered stop a DOS program makes
// when a write fails or its heap, stack or drive capacity gives out.
//
// The message names the place of the failing call as segment:offset. These
// are not code addresses: each call site that can fail carries a fixed place
// of its own, listed below, so that a user can tell from the message which
// operation stopped the run; the README and the man page print the same
// table. All places lie in segment 0000, in the order of the parts of the
// program: the scan, the report writer, then the main block.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace dirgauge {

struct CodePlace {
  std::uint16_t segment;
  std::uint16_t offset;
  friend constexpr bool operator==(CodePlace, CodePlace) = default;
};

// The DOS error code of a search that finds no handle left.
constexpr int kRunErrorTooManyOpenFiles = 4;

// Run-time error numbers that are not DOS error codes.
constexpr int kRunErrorDiskFull = 101;
constexpr int kRunErrorDivisionByZero = 200;
constexpr int kRunErrorStackOverflow = 202;
constexpr int kRunErrorHeapOverflow = 203;

namespace place {

// GetDirectorySize
inline constexpr CodePlace kScanStackCheck{0x0000, 0x000B};   // on entry, 202
inline constexpr CodePlace kNewNode{0x0000, 0x0026};          // 203
inline constexpr CodePlace kSearchDirectory{0x0000, 0x0049};  // 4, no descriptor left to search with
inline constexpr CodePlace kNewLink{0x0000, 0x00A0};          // 203
inline constexpr CodePlace kChildPath{0x0000, 0x0112};        // 203, host memory
inline constexpr CodePlace kCapacityShare{0x0000, 0x0189};    // 200

// WriteDirectoryInfos: one place per write statement of a report line.
inline constexpr CodePlace kWriteSize{0x0000, 0x01D9};
inline constexpr CodePlace kWriteShareOfParent{0x0000, 0x0203};
inline constexpr CodePlace kWriteShareOfDrive{0x0000, 0x0229};
inline constexpr CodePlace kWriteIndentBlank{0x0000, 0x024E};
inline constexpr CodePlace kWritePath{0x0000, 0x0274};

// Main block.
inline constexpr CodePlace kOpenReport{0x0000, 0x02CA};
inline constexpr CodePlace kHeaderLine[8] = {
    {0x0000, 0x02F1}, {0x0000, 0x0311}, {0x0000, 0x031E}, {0x0000, 0x0344},
    {0x0000, 0x0351}, {0x0000, 0x0371}, {0x0000, 0x0391}, {0x0000, 0x03B1},
};
inline constexpr CodePlace kBasePath{0x0000, 0x03C9};    // 203, host memory
inline constexpr CodePlace kHostMemory{0x0000, 0x03D4};  // 203, host memory
inline constexpr CodePlace kClosingRule{0x0000, 0x03E8};
inline constexpr CodePlace kCloseReport{0x0000, 0x03F7};

}  // namespace place

// "Runtime error NNN at SSSS:OOOO." and CR LF: the number as three decimal
// digits, the place as upper-case hexadecimal.
std::string RunErrorMessage(int number, CodePlace place);

// Writes the message straight to handle 1, past the report file (whatever
// that still buffers is lost: the report is broken off), and ends the
// process with `number` as its status. The outcome of that write is ignored: there is
// nowhere left to report it.
[[noreturn]] void RunError(Platform& host, int number, CodePlace place);

}  // namespace dirgauge
