// How a parent sees a process that ended with exit code -1 (a fatal error):
// Windows hands on all 32 bits (0xFFFFFFFF, which gtest reads as the int -1);
// elsewhere a parent sees only the low 8 bits.
#pragma once

namespace testing_support {

#ifdef _WIN32
inline constexpr int fatalExitStatus = static_cast<int>(0xFFFFFFFFu);
#else
inline constexpr int fatalExitStatus = 255;
#endif

} // namespace testing_support
