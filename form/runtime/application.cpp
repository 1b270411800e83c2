#include "runtime/application.h"

#include "pictures/allocation_failure.h"
#include "runtime/runtime.h"

#include <new>

namespace form {

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AllocationFailure& failure) {
        Runtime::reportOutOfMemory(failure.bytes);
        throw;
    } catch (const std::bad_alloc&) {
        // As in a handler: refused before any memory was asked for.
        Runtime::reportOutOfMemory(0);
        throw;
    }
}

} // namespace form
