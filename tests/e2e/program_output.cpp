/*
 * Reads the program's standard error back from its file and recognises lines in it, some by
 * substring and some by regular expression. tellingLine combines the four recognisers to pick the
 * one line that best explains a run.
 */
#include "tests/e2e/program_output.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

// The output is split into lines because std::regex anchors ^ and $ only to the whole input; line
// by line, they anchor to each line.
bool anyLineMatches(const std::string& output, const std::regex& pattern)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, pattern))
            return true;
    }
    return false;
}

} // namespace

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that could not be opened yields no characters, so the result is empty.
    text << in.rdbuf();
    return text.str();
}

bool hasAllocationFailureLine(const std::string& output)
{
    // Anchored at both ends, the line must be exactly the message, with any run of digits for N.
    static const std::regex line("^velquin: 分配 [0-9]+ 字节内存失败!$");
    return anyLineMatches(output, line);
}

bool saysNoUsableDisplay(const std::string& output)
{
    return output.find("no usable display server") != std::string::npos;
}

bool reportsBrokenXConnection(const std::string& output)
{
    // QXcbConnection's two wordings, with and without the error's name.
    return output.find("The X11 connection broke") != std::string::npos;
}

bool loaderFailed(const std::string& output)
{
    return output.find("error while loading shared libraries") != std::string::npos;
}

bool allocatorComplaint(const std::string& output)
{
    static const std::regex complaint(
        "free\\(\\)|realloc\\(\\)|malloc\\(\\)|malloc_check|double free|corrupted|<jemalloc>|tcmalloc|"
        "invalid pointer");
    return anyLineMatches(output, complaint);
}

std::string tellingLine(const std::string& output)
{
    std::string last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // A recognised line is returned at once, ahead of later ones. Otherwise the last non-empty
        // line is kept, and empty output gives an empty string.
        if (hasAllocationFailureLine(line) || saysNoUsableDisplay(line) || reportsBrokenXConnection(line)
            || loaderFailed(line))
            return line;
        if (!line.empty())
            last = line;
    }
    return last;
}

} // namespace e2e
