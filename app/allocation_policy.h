// What the program's allocator does with a request it could not meet, shared
// by the replaced operator new and the replaced malloc family. Everything
// here runs inside the failing request: it asks for no memory and takes no
// lock.
#pragma once

#include "bytes/allocation_failure.h"

#include <cstdint>

namespace allocator::policy {

// Says the failure on standard error and hands it to the reporter. Returns
// true when the request is worth trying once more (the reporter freed what
// was held in reserve and will report the failure on the way out), false
// when no reporter is set (the request then fails as the standard says);
// otherwise ends the process with -1.
bool requestNotMet(form::RequestedBytes bytes);
// A request tried again after requestNotMet failed once more: the line has
// been said, nothing can be reported any more.
[[noreturn]] void endForLackOf();

} // namespace allocator::policy
