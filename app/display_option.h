// The X display Qt is told to use on the command line. Qt's X11 plugin takes
// "-display NAME" (or "--display NAME") over $DISPLAY, wherever it stands:
// Qt does not stop reading its options at "--". QApplication removes the
// options it reads from argv, so this is read before it is made.
#pragma once

#include <optional>
#include <string>

// The name given with the last -display, if any.
std::optional<std::string> displayOption(int argc, const char* const* argv);
