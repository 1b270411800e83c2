// What the program's command line settles before any window or display is
// touched, as GNU programs do: --help (or -h) and --version are answered, an
// option neither Velquin nor Qt knows is refused. Qt reads its own options
// (-platform, -style...) from the same list; other arguments are left alone.
#pragma once

#include <cstdio>
#include <optional>

// Reads the arguments in order up to "--"; the first that is a question or an
// unknown option decides, so "--help --bogus" answers and "--bogus --help"
// refuses. A question is answered on `out`, checked once written (exit code
// 0, or 1 with "velquin: write error: ..." on `err`); an unknown option is
// told on `err` with exit code 2. Returns nothing when the program goes on.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* err = stderr);
