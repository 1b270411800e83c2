// The program's allocator. The program replaces the global operator new and
// delete and, with glibc, the whole malloc family (malloc, free, calloc,
// realloc, memalign, posix_memalign, aligned_alloc, valloc, pvalloc and
// malloc_usable_size), each forwarding to the next definition in the
// process: the C library's, or a preloaded allocator's (jemalloc, tcmalloc,
// glibc's malloc-debug library). So every request for memory in the process
// (the program's own, Qt's and the libraries') comes through here, and a
// block always goes back to the allocator that gave it. With glibc it also
// sees every thread's stack being asked for, in pthread_create. On Windows
// the C runtime's new mode sends every malloc that fails in the process
// (Qt's DLLs included, which share msvcrt with the program) to the same place.
//
// A request that cannot be met is never answered with a null or a
// std::bad_alloc that someone might not expect: QtGui and QtWidgets are built
// without exception support, and a null handed to a library makes it give up
// in its own way (a broken X connection ends the program with code 1, a
// thread that cannot start leaves Qt waiting for ever). Instead, once a
// reporter is set:
//  - the failure is said at once on standard error, "velquin: 分配 N 字节内存失败!",
//    with plain writes, before anything that could block;
//  - on any thread but the reporting one, which cannot show the fatal-error
//    box, the process ends there with -1;
//  - on the reporting thread the reporter hears of it. It runs inside the
//    failing request, so it may neither allocate nor take a lock; it frees
//    what was held in reserve and arranges for the box to be shown on the
//    way out, where no library is in the middle of its work. The request
//    is then tried once more; if that fails too, or the reporter declines,
//    the process ends with -1 (the line has been said).
// Until a reporter is set, requests fail as the standard says.
#pragma once

#include "bytes/allocation_failure.h"

#include <cstddef>
#include <cstdint>

namespace allocator {

// Returns whether the failure will be reported on the way out, so that the
// request is worth trying once more.
using FailureReporter = bool (*)(form::RequestedBytes bytes);

// From now on a request this thread cannot meet goes to `report`.
void reportFailuresOnThisThread(FailureReporter report);

#if defined(__GLIBC__)
// Fault injection for tests, in the replaced malloc family: the `n`th request
// on this thread from now on (counting from 1) fails as if memory had run
// out; 0 stops it.
void failRequest(std::uint64_t n);
// Requests for memory made on this thread so far: how a test knows how many
// there are to fail.
std::uint64_t requestsMade();
#endif

} // namespace allocator
