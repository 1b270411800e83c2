// Why Qt could not start, from what it wrote to standard error on the way
// (held back meanwhile, see app/display_start.h) and its fatal message. Qt
// gives one fatal message, "no Qt platform plugin could be initialized", for
// every plugin that failed; the reason is in the warnings before it:
//   "qt.qpa.xcb: could not connect to display :97"     X server not there
//   "Failed to create wl_display (No such file or directory)"   no Wayland
//   "Could not find the Qt platform plugin "bogus" in """       no such plugin
//   "...: failed to map segment from shared object"    memory ran out while
//                                                      loading the plugin
#pragma once

#include <string_view>

enum class StartFailure {
    NoDisplay,   // the display server could not be reached or refused us
    OutOfMemory, // the platform plugin could not be loaded for want of memory
    Other,       // anything else: Qt's own words say it best
};

StartFailure classifyStartFailure(std::string_view held, std::string_view fatalMessage);
