#include "app/command_line.h"

#include <string_view>

namespace {

void printHelp(std::FILE* out)
{
    std::fputs("Usage: velquin [QT-OPTION]...\n"
               "Scribble over a sleeping cat to find the party underneath.\n"
               "\n"
               "Hold the left mouse button and move over the picture: black discs follow\n"
               "the pointer. Let go, and every disc becomes a hole through which the\n"
               "hidden picture shows. Press on the picture to carry on, press the \"\xe9\x87\x8d\xe7\x8e\xa9\"\n"
               "(replay) button to put the cover back, press Esc to quit.\n"
               "\n"
               "      --help     display this help and exit\n"
               "      --version  output version information and exit\n"
               "\n"
               "Qt's own options, such as -platform and -style, are accepted as well.\n"
               "The exit status is 0 when the window is closed, 1 when no display can be\n"
               "opened, and 255 after a fatal error.\n",
               out);
}

void printVersion(std::FILE* out)
{
    std::fputs("velquin " VELQUIN_VERSION "\n"
               "Copyright (C) 2026 Marnoth\n"
               "License MIT: <https://opensource.org/licenses/MIT>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
               out);
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv, std::FILE* out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // "--" ends the options, as everywhere.
        if (argument == "--")
            return std::nullopt;
        if (argument == "--help" || argument == "-h") {
            printHelp(out);
            return 0;
        }
        if (argument == "--version") {
            printVersion(out);
            return 0;
        }
    }
    return std::nullopt;
}
