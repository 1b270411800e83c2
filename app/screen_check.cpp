#include "app/screen_check.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Qt's X11 backing store paints 15, 16, 24 and 32 bits a pixel; with
// fewer it has no paint engine.
constexpr int leastDepth = 15;

} // namespace

std::optional<ScreenRefusal> refuseScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return ScreenRefusal {"the " + QGuiApplication::platformName().toStdString()
                                  + " platform found no screen to open the window on",
                              true};
    }
    const int depth = screen->depth();
    if (depth < leastDepth) {
        return ScreenRefusal {"the display's colour depth of " + std::to_string(depth)
                                  + " bits is not supported (15 or more needed)",
                              false};
    }
    return std::nullopt;
}
