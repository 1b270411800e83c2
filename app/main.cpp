// Velquin: hold the left button and smear over the cover picture; let go and
// the hidden picture shows through every smear.
#include "app/application_identity.h"
#include "app/command_line.h"
#include "app/display_start.h"
#include "app/font_check.h"
#include "app/start_program.h"

#include "runtime/qt_platform.h"
#include "runtime/runtime.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = answerCommandLine(argc, argv, stdout))
        return *answered;
    StartupMessages startup;
    QApplication application(argc, argv);
    startup.release();
    setApplicationIdentity();
    warnWithoutChineseFont();
    // The runtime ends the program itself when its last window is gone.
    QApplication::setQuitOnLastWindowClosed(false);

    form::QtPlatform platform;
    form::Runtime runtime(platform);
    const int code = startProgram(runtime);
    // The exit routine runs once, after the window and its controls are gone.
    runtime.shutdown();
    return code;
}
