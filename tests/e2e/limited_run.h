// One run of the program under a limit on its address space: what it went
// through, and whether the way it ended is one the program may end in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace e2e {

struct LimitedRun {
    std::uint64_t limitKiB = 0;
    bool windowSeen = false;
    bool hintDismissed = false;
    bool stroked = false;
    bool holeSeen = false;
    bool escapePressed = false;
    int fatalBoxes = 0;            // fatal-error boxes seen, each closed by the test
    std::string errorOutput;       // the program's standard error
    std::optional<int> exitCode;   // 128 + n for the signal n
    std::optional<std::string> stall; // what it was waited for in vain, once given up

    // The whole run, ended by Esc with 0.
    bool normal() const;
    // The dynamic loader gave up before the program ran: below any limit the
    // program itself can answer for.
    bool neverRan() const;
    // Empty for an ending the program may have under a memory limit, or why not.
    std::optional<std::string> refusal() const;
    // One line: the limit, how far the run came, how it ended.
    std::string describe() const;
};

} // namespace e2e
