#include "app/command_line.h"

#include "app/qt_options.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Exit codes of the answers, as GNU programs use them.
constexpr int answered = 0;
constexpr int writeFailed = 1;
constexpr int unknownOption = 2; // a usage error, as for grep, ls and diff

constexpr const char* help =
    "Usage: velquin [QT-OPTION]...\n"
    "Scribble over a sleeping cat to find the party underneath.\n"
    "\n"
    "Hold the left mouse button and move over the picture: black discs follow\n"
    "the pointer. Let go, and every disc becomes a hole through which the\n"
    "hidden picture shows. Press on the picture to carry on, press the \"\xe9\x87\x8d\xe7\x8e\xa9\"\n"
    "(replay) button to put the cover back, press Esc to quit.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Qt's own options, such as -platform and -style, are accepted as well.\n"
    "Any other argument starting with '-' is refused.\n"
    "\n"
    "Exit status:\n"
    " 0    when the window is closed,\n"
    " 1    when the window cannot be opened (no usable display, platform\n"
    "      or screen) or a write fails,\n"
    " 2    for an unknown option,\n"
    " 255  after a fatal error.\n";

constexpr const char* version =
    "velquin " VELQUIN_VERSION "\n"
    "Copyright (C) 2026 Marnoth\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Writes an answer and makes sure it got out, as coreutils' close_stdout
// does: "velquin --version >/dev/full" must not end in silence with 0. The
// stream buffers, so a full disk only shows when it is flushed.
int answer(const char* text, std::FILE* out, std::FILE* err)
{
    errno = 0;
    if (std::fputs(text, out) != EOF && std::fflush(out) == 0 && !std::ferror(out))
        return answered;
    // An error left on the stream from before has no errno to tell.
    if (errno != 0)
        std::fprintf(err, "velquin: write error: %s\n", std::strerror(errno));
    else
        std::fputs("velquin: write error\n", err);
    return writeFailed;
}

int refuse(std::string_view option, std::FILE* err)
{
    std::fprintf(err,
                 "velquin: unrecognized option '%.*s'\n"
                 "Try 'velquin --help' for more information.\n",
                 static_cast<int>(option.size()), option.data());
    return unknownOption;
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return std::nullopt;
        // A word, or "-" alone, is not an option: left alone.
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        if (argument == "--help" || argument == "-h")
            return answer(help, out, err);
        if (argument == "--version")
            return answer(version, out, err);
        switch (readQtOption(argument)) {
        case QtOptionReading::Unknown:
            return refuse(argument, err);
        case QtOptionReading::TakesNext:
            // Its value is Qt's, even one that looks like an option. Given
            // last without one, it is Qt's to deal with.
            ++i;
            break;
        case QtOptionReading::Complete:
            break;
        }
    }
    return std::nullopt;
}
