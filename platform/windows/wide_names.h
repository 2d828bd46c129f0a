// Names of a host that keeps them in UTF-16 (Windows), as the report shows
// them, and the report's UTF-8 text, arriving in pieces, back in UTF-16 for
// such a host (platform/utf8.h decodes it). Pure functions of text: no host
// calls, so they build and are tested anywhere.
#pragma once

#include <string>
#include <string_view>

namespace dirgauge {

// Appends `name` as UTF-8 to `out`. A character below 32 or 127 shows as
// '?' (raw control bytes in a report could drive the user's terminal), and
// so does a surrogate without its partner, which no UTF-8 text can hold.
void AppendShownName(std::u16string_view name, std::string& out);

inline std::string ShownName(std::u16string_view name) {
  std::string shown;
  AppendShownName(name, shown);
  return shown;
}

// Turns UTF-8 text that arrives in pieces into UTF-16, as
// utf8::Utf16FromUtf8 turns it whole. A sequence cut between two pieces is
// kept for the next; a byte that can start or continue no valid sequence
// becomes U+FFFD.
class Utf8Decoder {
 public:
  // Appends the UTF-16 of `piece` to `out`, but for a sequence it ends in
  // the middle of.
  void Decode(std::string_view piece, std::u16string& out);
  // Appends U+FFFD for a sequence still waiting for its end.
  void Finish(std::u16string& out);

 private:
  std::string pending_;
};

}  // namespace dirgauge
