// A column of whole numbers packed for the page: each number as a varint
// (seven bits a byte, low bits first, the top bit set on all but the last
// byte), the bytes in base64. A million directories then cost a few bytes
// each, and the page decodes them in one quick loop, where parsing a JSON
// array of a million numbers takes the browser most of a second.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dirgauge-map/text_out.h"

namespace dgmap {

class PackedColumn {
 public:
  void Add(std::uint64_t value);
  // A signed value as magnitude and sign: 2 x |value| + (value < 0).
  void AddSigned(std::int64_t value);
  // Sign and magnitude given apart, so that -0 stays apart from 0.
  void AddSignMagnitude(bool negative, std::uint64_t magnitude);

  // The column as a JSON string of base64 text.
  void WriteJson(TextOut& out) const;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads a share as printed ("-12.34") as hundredths; false when it does not
// fit the 53 bits a page's numbers hold exactly.
bool ShareHundredths(std::string_view text, bool& negative, std::uint64_t& hundredths);

}  // namespace dgmap
