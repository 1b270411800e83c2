// What the program wrote to standard error, read back and recognised: its
// own lines, Qt's, the dynamic loader's and the C library's allocator's.
#pragma once

#include <string>

namespace e2e {

// The file's whole text; empty if it cannot be read (yet).
std::string readWholeFile(const std::string& path);
// A line "velquin: 分配 N 字节内存失败!", N unsigned decimal.
bool hasAllocationFailureLine(const std::string& output);
// The program's line for a display server it could not use.
bool saysNoUsableDisplay(const std::string& output);
// Qt's own report that its connection to the X server broke.
bool reportsBrokenXConnection(const std::string& output);
// The dynamic loader could not map a library: the program never ran.
bool loaderFailed(const std::string& output);
// An allocator (glibc's checks, jemalloc, tcmalloc) that found a block
// misused: a free or realloc of memory it did not hand out, or a damaged one.
bool allocatorComplaint(const std::string& output);
// The line that best tells how the run ended, for a one-line description:
// one of those above, or else the last.
std::string tellingLine(const std::string& output);

} // namespace e2e
