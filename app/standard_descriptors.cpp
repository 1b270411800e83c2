#include "app/standard_descriptors.h"

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

void openClosedStandardDescriptors()
{
#if !defined(_WIN32)
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // A new descriptor takes the lowest free number: this one, since
        // those below it are open by now. Without even /dev/null there is
        // nowhere safe to point it, and the program goes on as it would have.
        open("/dev/null", O_RDWR);
    }
#endif
}
