// What the program reads before Qt starts: its command line, the display Qt
// will be told to use, and why Qt could not start from what it said.
#include "app/command_line.h"
#include "app/display_option.h"
#include "app/start_failure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Deleter for File, so each stream is closed when its File leaves scope; a stream from
// std::tmpfile is also removed on closing.
struct ClosingFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, ClosingFile>;

// Flushes pending writes, rewinds to the start and reads byte by byte up to EOF, so it returns all
// that was written to a stream opened for update, such as one from std::tmpfile.
std::string contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// code is nullopt when the command line leaves the program to go on starting; out and err hold
// what was written to each stream.
struct Answer {
    std::optional<int> code;
    std::string out, err;
};

// Puts "velquin" in front as argv[0]; when the caller passes its own out, answers go there and
// result.out stays empty, since only the temporary file is read back.
Answer answer(std::vector<const char*> arguments, std::FILE* out = nullptr)
{
    arguments.insert(arguments.begin(), "velquin");
    const File tmpOut(std::tmpfile()), err(std::tmpfile());
    Answer result;
    result.code = answerCommandLine(static_cast<int>(arguments.size()), arguments.data(), out ? out : tmpOut.get(),
                                    err.get());
    result.out = contents(tmpOut.get());
    result.err = contents(err.get());
    return result;
}

// The cases show that the first of --help or --version decides the answer, that an unknown option
// refuses with code 2 only if it comes before them, and that Qt's single-dash options, with their
// values, pass through to Qt.
TEST(StartupCommandLine, AnswersRefusesOrGoesOn)
{
    const std::string refusedBogus = "velquin: unrecognized option '--bogus'\n"
                                     "Try 'velquin --help' for more information.\n";
    struct Case {
        std::vector<const char*> arguments;
        std::optional<int> code;
        std::string outBeginning, err;
    };
    const std::vector<Case> cases {
        {{}, std::nullopt, "", ""},
        {{"--help"}, 0, "Usage: velquin", ""},
        {{"-platform", "offscreen", "--help"}, 0, "Usage: velquin", ""},
        {{"--version", "--help"}, 0, "velquin ", ""},
        {{"--help", "--bogus"}, 0, "Usage: velquin", ""},
        {{"--bogus", "--help"}, 2, "", refusedBogus},
        {{"-style=Fusion", "-reverse", "word"}, std::nullopt, "", ""},
        // A value-taking option's value is Qt's, even one that looks like an option.
        {{"-display", "--bogus"}, std::nullopt, "", ""},
        {{"--", "--bogus"}, std::nullopt, "", ""},
        {{"--platform=xcb"}, 2, "", "velquin: unrecognized option '--platform=xcb'\n"
                                    "Try 'velquin --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        const Answer got = answer(c.arguments);
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        EXPECT_EQ(got.code, c.code);
        // Only the beginning is compared, so the rest of the usage and version text can change; an
        // output shorter than the expected beginning still fails.
        EXPECT_EQ(got.out.substr(0, c.outBeginning.size()), c.outBeginning);
        EXPECT_EQ(got.err, c.err);
    }
}

#if !defined(_WIN32) // no /dev/full
// Every write to /dev/full fails with ENOSPC, so each answer must end with code 1 and the system's
// reason on err.
TEST(StartupCommandLine, AnswerThatCannotBeWrittenIsAnError)
{
    const File full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full);
    for (const char* question : {"--help", "--version"}) {
        const Answer got = answer({question}, full.get());
        EXPECT_EQ(got.code, 1) << question;
        EXPECT_EQ(got.err, "velquin: write error: No space left on device\n") << question;
    }
}
#endif

// In the cases, a "-display" taken as the value of -title does not count, and a last "-display"
// with no value after it gives nothing.
TEST(StartupDisplayOption, LastOneGivenWins)
{
    struct Case {
        std::vector<const char*> arguments;
        std::optional<std::string> display;
    };
    const std::vector<Case> cases {
        {{}, std::nullopt},
        {{"-display", ":97"}, ":97"},
        {{"--display", ":97"}, ":97"},
        {{"-display", ":96", "-display", ":97"}, ":97"},
        {{"--", "-display", ":97"}, ":97"}, // Qt reads on past "--"
        {{"-title", "-display", ":97"}, std::nullopt},
        {{"-display"}, std::nullopt},
    };
    // Taken by value so that putting argv[0] in front changes a copy, not the table.
    for (Case c : cases) {
        c.arguments.insert(c.arguments.begin(), "velquin");
        EXPECT_EQ(displayOption(static_cast<int>(c.arguments.size()), c.arguments.data()), c.display);
    }
}

// In the cases, a lost display counts as NoDisplay only alongside the no-plugin message, and a
// library that could not be mapped counts as OutOfMemory.
TEST(StartupFailure, ToldFromWhatQtSaid)
{
    // As Qt 6.4 says them, held text first, then the fatal message.
    const std::string noPlugin = "This application failed to start because no Qt platform plugin could be "
                                 "initialized. Reinstalling the application may fix this problem.";
    struct Case {
        std::string held, fatal;
        StartFailure expected;
    };
    const std::vector<Case> cases {
        {"qt.qpa.xcb: could not connect to display :97\n", noPlugin, StartFailure::NoDisplay},
        {"Failed to create wl_display (No such file or directory)\n", noPlugin, StartFailure::NoDisplay},
        {"qt.qpa.plugin: Could not find the Qt platform plugin \"bogus\" in \"\"\n", noPlugin, StartFailure::Other},
        {"qt.core.library: ... (libxcb-keysyms.so.1: failed to map segment from shared object)\n", noPlugin,
         StartFailure::OutOfMemory},
        {"", "Could not find DRM device!", StartFailure::Other},
        {"qt.qpa.xcb: could not connect to display :97\n", "Could not find DRM device!", StartFailure::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyStartFailure(c.held, c.fatal), c.expected) << c.held << c.fatal;
}

} // namespace
