/*
 * Judges one run under a memory limit once it has ended or been given up. normal and neverRan sort
 * the run into its two plain cases. refusal checks the ending against those the program may have
 * and returns the reason when it is not one of them. describe folds the steps reached, a line of
 * standard error and that verdict into one line.
 */
#include "tests/e2e/limited_run.h"

#include "tests/e2e/program_output.h"

#include <sstream>

namespace e2e {

bool LimitedRun::normal() const
{
    return exitCode == 0 && holeSeen && escapePressed && fatalBoxes == 0;
}

bool LimitedRun::neverRan() const
{
    return exitCode == 127 && loaderFailed(errorOutput);
}

std::optional<std::string> LimitedRun::refusal() const
{
    // A stall is checked first, so a run given up as hung is refused whatever it reached.
    if (stall)
        return "stalled: " + *stall;
    if (!exitCode)
        return "still running";
    // On a working display the limit is the only thing wrong.
    if (saysNoUsableDisplay(errorOutput))
        return "\"no usable display server\" on a working display";
    switch (*exitCode) {
    case 0:
        if (!normal())
            return std::string("exit 0 without the whole run");
        return std::nullopt;
    // Exit 255 is allowed only with a sign of the reported failure: a fatal-error box the test
    // closed, or the allocation line.
    case 255:
        if (fatalBoxes == 0 && !hasAllocationFailureLine(errorOutput))
            return std::string("silent 255: neither the fatal-error box nor the line on standard error");
        return std::nullopt;
    case 1:
        if (!reportsBrokenXConnection(errorOutput))
            return std::string("exit 1 without Qt's report of a broken X connection");
        return std::nullopt;
    default:
        if (neverRan())
            return std::nullopt;
        // Codes 129 to 192 stand for a signal: 137, for example, reports signal 9.
        if (*exitCode > 128 && *exitCode <= 128 + 64)
            return "killed by signal " + std::to_string(*exitCode - 128);
        return "exit " + std::to_string(*exitCode);
    }
}

std::string LimitedRun::describe() const
{
    std::ostringstream out;
    out << limitKiB << " KiB:" << (windowSeen ? " window" : "") << (hintDismissed ? ", hint dismissed" : "")
        << (stroked ? ", stroke" : "") << (holeSeen ? ", hole shown" : "") << (escapePressed ? ", Esc" : "")
        << (fatalBoxes ? ", fatal-error box closed" : "");
    if (!errorOutput.empty())
        out << ", stderr \"" << tellingLine(errorOutput).substr(0, 120) << "\"";
    out << ", exit " << (exitCode ? std::to_string(*exitCode) : std::string("none"));
    if (neverRan())
        out << " (the loader's, not the program's)";
    if (const auto why = refusal())
        out << " -- REFUSED: " << *why;
    return out.str();
}

} // namespace e2e
