#include "runtime/application.h"

#include "bytes/allocation_failure.h"
#include "runtime/runtime.h"

#include <new>

namespace form {

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (const AllocationFailure& failure) {
        Runtime::reportOutOfMemory(failure.bytes);
        throw;
    } catch (const std::bad_alloc&) {
        // As in a handler: refused before any memory was asked for.
        Runtime::reportOutOfMemory(0);
        throw;
    }
    // The event's handling is over and no library is in the middle of its
    // work: the place to report memory that ran out inside it.
    Runtime::reportPendingFailure();
    return handled;
}

} // namespace form
