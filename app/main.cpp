// Velquin: hold the left button and smear over the cover picture; let go and
// the hidden picture shows through every smear.
#include "app/allocator.h"
#include "app/application_identity.h"
#include "app/command_line.h"
#include "app/display_start.h"
#include "app/font_check.h"
#include "app/screen_check.h"
#include "app/standard_descriptors.h"
#include "app/start_program.h"

#include "runtime/application.h"
#include "runtime/qt_platform.h"
#include "runtime/runtime.h"

#include <cstdio>

int main(int argc, char** argv)
{
    openClosedStandardDescriptors();
    if (const std::optional<int> answered = answerCommandLine(argc, argv, stdout))
        return *answered;
    // The runtime comes first: from here on, memory that runs out is its
    // fatal error, wherever a request for it fails.
    form::QtPlatform platform;
    form::Runtime runtime(platform);
    allocator::reportFailuresOnThisThread(&form::Runtime::outOfMemory);

    StartupMessages startup(argc, argv);
    form::Application application(argc, argv);
    if (const std::optional<ScreenRefusal> refusal = refuseScreen()) {
        startup.refuse(refusal->reason, refusal->noScreen);
        return 1;
    }
    startup.release();
    platform.prepareForFatalErrors();
    // Memory that ran out while Qt started is reported now that a box can be.
    form::Runtime::reportPendingFailure();
    setApplicationIdentity();
    warnWithoutChineseFont();
    // The runtime ends the program itself when its last window is gone.
    QApplication::setQuitOnLastWindowClosed(false);

    const int code = startProgram(runtime);
    // The exit routine runs once, after the window and its controls are gone.
    runtime.shutdown();
    // Every window is gone: where the platform's teardown could hang, the
    // system frees the rest as the process ends.
    if (form::QtPlatform::teardownCanHang())
        platform.endProcess(code);
    return code;
}
