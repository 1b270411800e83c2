// The Qt platform's own parts that need no window on screen.
#include "runtime/qt_platform.h"
#include "tests/support/exit_status.h"

#include <gtest/gtest.h>

namespace {

// After a fatal error the process ends with exit code -1: on Windows the
// whole 32-bit code, 0xFFFFFFFF, is what a parent process sees.
TEST(QtPlatformDeathTest, EndProcessEndsWithExitCodeMinusOne)
{
    EXPECT_EXIT(form::QtPlatform().endProcess(-1), ::testing::ExitedWithCode(testing_support::fatalExitStatus), "");
}

} // namespace
