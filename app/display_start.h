// Qt ends a program that finds no usable display server with an abort, a
// core dump and advice about reinstalling. Velquin says instead, in one line
// on standard error, that no display server could be used and which one it
// was told to use, and ends with exit code 1.
//
// While a StartupMessages exists, what Qt and the libraries beneath it write
// to standard error is held back: if the display cannot be used that one
// line replaces it; otherwise it is written out once the application is up.
#pragma once

#include <cstdio>
#include <string>

class StartupMessages {
public:
    StartupMessages();
    ~StartupMessages();
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    // The application is up: write out what was held back and stop holding.
    void release();
    // Standard error is the real one again, whatever was held is dropped: for
    // a fatal error on the way up, just before the process ends.
    static void stopHolding();

private:
    std::FILE* m_held = nullptr; // stands in for standard error meanwhile
    int m_stderr = -1;           // the real standard error, kept aside
};

// The line said when no display server could be used, from the environment.
std::string noDisplayMessage();
