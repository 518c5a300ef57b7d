// Whether the tests run under AddressSanitizer, whose allocator and address-space reservations
// change what some tests can observe.
#pragma once

namespace qdtest {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool AddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool AddressSanitizer = false;
#endif

}  // namespace qdtest
