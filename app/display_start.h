// Qt ends a program that cannot start on its platform with an abort, a core
// dump and advice about reinstalling. Velquin ends with exit code 1 and says
// why on standard error: in one line naming the display it tried when no
// display server could be used, in Qt's own words for anything else.
//
// While a StartupMessages exists, what Qt and the libraries beneath it write
// to standard error is held back: once the application is up it is written
// out, and however start-up ends before that (Qt's fatal message, exit(),
// abort(), memory running out) it is passed on first, save when the one
// no-display line replaces it.
#pragma once

#include <cstdio>
#include <string>

class StartupMessages {
public:
    // Reads the display Qt will be told to use from argv: QApplication takes
    // its options out of it.
    StartupMessages(int argc, const char* const* argv);
    ~StartupMessages();
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    // The application is up: write out what was held back and stop holding.
    void release();
    // The application is up but cannot go on: says `reason` on standard
    // error, after what was held back unless `replacesHeld`, and stops
    // holding. The caller ends the program with exit code 1.
    void refuse(const std::string& reason, bool replacesHeld);

private:
    std::FILE* m_held = nullptr; // stands in for standard error meanwhile
    int m_stderr = -1;           // the real standard error, kept aside
    bool m_holding = false;
};

// The line said when no display server could be used: the display given
// with -display, or else $DISPLAY, and $WAYLAND_DISPLAY.
std::string noDisplayMessage(int argc, const char* const* argv);
