// The options Qt 6 itself reads from a program's command line, so that the
// program can refuse every other argument starting with '-' without
// refusing one of Qt's.
#pragma once

#include <string_view>

// What Qt makes of one argument starting with '-'.
enum class QtOptionReading {
    Unknown,   // not one of Qt's options: Qt would silently ignore it
    Complete,  // a switch, or an option with its value joined by '='
    TakesNext, // an option whose value is the next argument, whatever it is
};

// Reads `argument` as Qt does: "--name" is the same as "-name".
QtOptionReading readQtOption(std::string_view argument);
