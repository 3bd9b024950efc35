#pragma once

// How long a test waits for something to happen. A build with AddressSanitizer
// or ThreadSanitizer runs several times slower, and so does the program a test
// starts from it: the waits there are that much longer. Only a wait's end, never
// a bound on how fast something must be (a test asserts no speed).
namespace waits {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int Factor = 4;
#else
inline constexpr int Factor = 1;
#endif

constexpr int ms(int milliseconds) { return milliseconds * Factor; }
} // namespace waits
