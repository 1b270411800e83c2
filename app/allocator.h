// The program's allocator. The program replaces the global operator new and
// delete and, with glibc, malloc, calloc and realloc, so that every request
// for memory in the process (the program's own, Qt's and the libraries')
// comes through here to the C library's allocator; with glibc it also sees
// every thread's stack being asked for, in pthread_create.
//
// A request that cannot be met is never answered with a null or a
// std::bad_alloc that someone might not expect. On the thread that reports
// failures it goes to the reporter with its size, at once and where it
// failed: QtGui and QtWidgets are built without exception support, so an
// exception thrown through them would run none of their destructors, and a
// null handed to a library makes it give up in its own way (a broken X
// connection ends the program with code 1, a thread that cannot start leaves
// Qt waiting for ever). On any other thread, which cannot show the
// fatal-error box, the process ends with -1 at once. Until a reporter is set,
// requests fail as the standard says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allocator {

using FailureReporter = void (*)(std::size_t bytes);

// From now on a request this thread cannot meet goes to `report`, which is
// not expected to return; if it does, the request fails as the standard says.
void reportFailuresOnThisThread(FailureReporter report);

// Fault injection for tests: the `n`th request on this thread from now on
// (counting from 1) fails as if memory had run out; 0 stops it.
void failRequest(std::uint64_t n);
// Requests for memory made on this thread so far: how a test knows how many
// there are to fail.
std::uint64_t requestsMade();

} // namespace allocator
