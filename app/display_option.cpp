/*
 * Walks argv once, stepping over each value a Qt option takes, and keeps the value that follows
 * the last -display or --display.
 */
#include "app/display_option.h"

#include "app/qt_options.h"

#include <string_view>

std::optional<std::string> displayOption(int argc, const char* const* argv)
{
    std::optional<std::string> named;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // An option given last, with no value after it, is skipped.
        if (readQtOption(argument) != QtOptionReading::TakesNext || i + 1 >= argc)
            continue;
        // Another option's value is passed over, even one spelt "-display".
        ++i;
        if (argument == "-display" || argument == "--display")
            named = argv[i];
    }
    return named;
}
