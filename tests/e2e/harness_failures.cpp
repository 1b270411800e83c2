// What the harness reports (an X error, a failing xdotool) fails the test
// that was running.
#include "tests/desktop/failure.h"

#include <gtest/gtest.h>

namespace {

const bool installed = [] {
    e2e::setFailureReporter([](const std::string& message) { ADD_FAILURE() << message; });
    return true;
}();

} // namespace
