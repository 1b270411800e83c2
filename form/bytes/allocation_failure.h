// How code below the runtime reports that an allocation of the runtime's own
// failed, and how any failed request for memory is said: "分配 N 字节内存失败!".
// The runtime turns an AllocationFailure into its fatal error at the edge of
// the handler that asked for the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace form {

// The size of a request for memory, in full: calloc's count times size may
// be more than a size_t holds, and that too is said as it is.
__extension__ typedef unsigned __int128 RequestedBytes; // GCC and Clang, MinGW included

struct AllocationFailure {
    std::size_t bytes;
};

// "分配 N 字节内存失败!", N in decimal and unsigned, into `out`; returns its
// length. Asks for no memory: the request that failed may have been the
// last there was.
struct AllocationFailureText {
    char text[96];
    std::size_t length = 0;
    std::string_view view() const { return {text, length}; }
};
inline AllocationFailureText allocationFailureText(RequestedBytes bytes)
{
    char digits[40];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(bytes % 10));
        bytes /= 10;
    } while (bytes != 0);
    AllocationFailureText out;
    auto append = [&out](std::string_view part) {
        for (const char c : part)
            out.text[out.length++] = c;
    };
    append("分配 ");
    while (count > 0)
        out.text[out.length++] = digits[--count];
    append(" 字节内存失败!");
    return out;
}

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
