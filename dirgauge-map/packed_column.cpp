/*
 * Numbers are appended to a byte string as varints, and the whole string is written at the end as
 * base64 in a JSON string. Signed values share one sign-and-magnitude form whose tail is an
 * ordinary unsigned varint. The bytes carry no count, so whoever writes a column must give the
 * number of entries separately.
 */
#include "dirgauge-map/packed_column.h"

namespace dgmap {

void PackedColumn::Add(std::uint64_t value) {
  // 300 becomes AC 02: its low seven bits 0x2C with the top bit set, then 300 >> 7 = 2. Zero still
  // takes one byte.
  while (value >= 0x80) {
    bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<char>(value));
}

void PackedColumn::AddSigned(std::int64_t value) {
  const bool negative = value < 0;
  // Subtracting in unsigned arithmetic also gives 2^63 for INT64_MIN, whose signed negation would
  // overflow.
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  AddSignMagnitude(negative, magnitude);
}

void PackedColumn::AddSignMagnitude(bool negative, std::uint64_t magnitude) {
  // 2 x magnitude + sign needs 65 bits for a magnitude of 2^63 or more
  // (that of INT64_MIN): the first byte takes the sign and the magnitude's
  // low six bits, the rest of the magnitude follows as the number's
  // remaining seven-bit groups.
  const std::uint64_t rest = magnitude >> 6;
  // For -100 the low six bits are 36, so the byte is 72 + 1 + 128 = 0xC9, and the rest, 1,
  // follows.
  bytes_.push_back(static_cast<char>((magnitude & 0x3F) << 1 | (negative ? 1 : 0) | (rest != 0 ? 0x80 : 0)));
  if (rest != 0) Add(rest);
}

void PackedColumn::WriteJson(TextOut& out) const {
  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t kGroupsAtOnce = 4096;
  out << '"';
  char chunk[kGroupsAtOnce * 4];
  // Without the step through unsigned char, a byte of 0x80 or more could sign-extend over its
  // neighbours in the group.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[i])); };
  std::size_t used = 0;
  for (std::size_t i = 0; i < bytes_.size(); i += 3) {
    const std::size_t left = bytes_.size() - i;
    const std::uint32_t group = byte(i) << 16 | (left > 1 ? byte(i + 1) << 8 : 0) | (left > 2 ? byte(i + 2) : 0);
    chunk[used++] = kBase64[group >> 18 & 63];
    chunk[used++] = kBase64[group >> 12 & 63];
    chunk[used++] = left > 1 ? kBase64[group >> 6 & 63] : '=';
    chunk[used++] = left > 2 ? kBase64[group & 63] : '=';
    // The chunk holds whole groups of four, so testing after each group cannot overrun it.
    if (used == sizeof chunk) {
      out << std::string_view(chunk, used);
      used = 0;
    }
  }
  out << std::string_view(chunk, used) << '"';
}

bool ShareHundredths(std::string_view text, bool& negative, std::uint64_t& hundredths) {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  hundredths = 0;
  for (char c : text) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return false;
    hundredths = hundredths * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after every digit keeps the next multiplication far from wrapping. On false,
    // `hundredths` holds a partial value.
    if (hundredths >= kExact) return false;
  }
  return true;
}

}  // namespace dgmap
