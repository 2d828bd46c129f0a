// Whether this build of the suite runs under AddressSanitizer or
// ThreadSanitizer: they keep descriptors and address space of their own, so
// a test that starves the programs of either leaves out the tightest cases.
#pragma once

namespace dirgauge::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace dirgauge::testing
