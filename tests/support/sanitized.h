// Whether this build of the suite runs under AddressSanitizer or
// ThreadSanitizer: they keep descriptors, address space and memory of their
// own, so a test that starves the programs of either, or weighs their
// memory, leaves those cases out.
#pragma once

namespace dirgauge::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace dirgauge::testing
