#include "app/process_end.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

void endWhereTeardownCanHang(int code)
{
    // Qt's Wayland client joins its event thread when the application object
    // goes; that thread may be waiting, inside libwayland, for a read the GUI
    // thread prepared and will never finish, and the process then hangs with
    // its window already closed. Nothing is left to do but flush what was written.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    std::fflush(nullptr);
    std::_Exit(code);
}
