// How the harness reports what went wrong without stopping: an X error, a
// failing xdotool, a request the desktop cannot honour. A test binary makes
// each one a failure of the running test; other programs print it and go on
// to fail in their own way.
#pragma once

#include <functional>
#include <string>

namespace e2e {

void reportFailure(const std::string& message);
// Replaces where failures go (standard error until then).
void setFailureReporter(std::function<void(const std::string&)> reporter);

} // namespace e2e
