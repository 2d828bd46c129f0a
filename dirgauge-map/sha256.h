// SHA-256, for the hashes by which the page's Content-Security-Policy lets
// its own script and style run and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dgmap {

std::array<std::uint8_t, 32> Sha256(std::string_view data);

// "sha256-" and the digest of `data` in base64, as a CSP source.
std::string CspHash(std::string_view data);

}  // namespace dgmap
