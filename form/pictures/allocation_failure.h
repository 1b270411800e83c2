// How code below the runtime reports that an allocation of the runtime's own
// failed. The runtime turns it into its fatal error ("分配 N 字节内存失败!")
// at the edge of the handler that asked for the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace form {

struct AllocationFailure {
    std::size_t bytes;
};

// Resizes a buffer the runtime owns; memory that runs out (or a size no
// vector can hold) is reported with the size asked for.
inline void resizeOrFail(std::vector<std::uint8_t>& bytes, std::size_t size)
{
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        throw AllocationFailure {size};
    } catch (const std::length_error&) {
        throw AllocationFailure {size};
    }
}

} // namespace form
