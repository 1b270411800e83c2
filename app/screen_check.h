// Whether the screen Qt found can show the window. On an X screen of 8 bits
// a pixel, Qt's backing store has no paint engine: the window stays black
// and every paint warns "QPainter::begin: Paint device returned engine ==
// 0". A platform without any screen (linuxfb with no framebuffer) aborts
// with "Cannot create window: no screens available" once a window is made.
#pragma once

#include <optional>
#include <string>

struct ScreenRefusal {
    std::string reason; // for "velquin: <reason>"
    bool noScreen;      // nothing to show on at all, as with no display server
};

// Asked once the application is up, before any window is made.
std::optional<ScreenRefusal> refuseScreen();
