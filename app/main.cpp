// Velquin: hold the left button and smear over the cover picture; let go and
// the hidden picture shows through every smear.
#include "app/allocator.h"
#include "app/application_identity.h"
#include "app/start_program.h"

#include "runtime/application.h"
#include "runtime/qt_platform.h"
#include "runtime/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt aborts with a terse message; say what is missing.
bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fprintf(stderr, "velquin: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    // The runtime comes first: from here on, memory that runs out is its
    // fatal error, wherever a request for it fails.
    form::QtPlatform platform;
    form::Runtime runtime(platform);
    allocator::reportFailuresOnThisThread(&form::Runtime::reportOutOfMemory);

    form::Application application(argc, argv);
    setApplicationIdentity();
    // The runtime ends the program itself when its last window is gone.
    QApplication::setQuitOnLastWindowClosed(false);

    const int code = startProgram(runtime);
    // The exit routine runs once, after the window and its controls are gone.
    runtime.shutdown();
    return code;
}
