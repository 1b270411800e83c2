// How code below the runtime reports that an allocation of the runtime's own
// failed. The runtime turns it into its fatal error ("分配 N 字节内存失败!")
// at the edge of the handler that asked for the memory.
#pragma once

#include <cstddef>

namespace form {

struct AllocationFailure {
    std::size_t bytes;
};

} // namespace form
