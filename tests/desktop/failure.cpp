/*
 * Sends every reported failure to one replaceable function, kept in a function-local static, which
 * prints to standard error until setFailureReporter swaps it.
 */
#include "tests/desktop/failure.h"

#include <cstdio>

namespace e2e {

namespace {

std::function<void(const std::string&)>& reporter()
{
    static std::function<void(const std::string&)> current = [](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
    };
    return current;
}

} // namespace

void reportFailure(const std::string& message)
{
    reporter()(message);
}

void setFailureReporter(std::function<void(const std::string&)> replacement)
{
    reporter() = std::move(replacement);
}

} // namespace e2e
