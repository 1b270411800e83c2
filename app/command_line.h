// The two questions a program answers on its command line without opening a
// window, as GNU programs do: --help (or -h) and --version. Every other
// argument is left alone: the program takes nothing from its command line,
// and Qt reads its own options (-platform, -style...) from the same list.
#pragma once

#include <cstdio>
#include <optional>

// When the first argument that asks a question is found, prints the answer
// to `out` and returns the exit code (0); otherwise nothing.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::FILE* out);
