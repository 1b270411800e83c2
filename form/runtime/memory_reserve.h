// Memory held back from the start and given back when a fatal error begins,
// so that the box reporting that memory ran out has some to be built with.
#pragma once

#include <cstddef>

namespace form {

class MemoryReserve {
public:
    // Takes `bytes` of address space (on Windows, of committed memory) without
    // touching its pages: what a limit counts is held, and nothing is made
    // resident for it. Without it, the reserve is simply empty.
    explicit MemoryReserve(std::size_t bytes);
    ~MemoryReserve() { release(); }
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    // Gives the memory back; later calls do nothing.
    void release();

private:
    void* m_block = nullptr;
    std::size_t m_bytes;
};

// What the fatal-error box needs beyond what the program already uses, with
// room to spare: the box's widgets, its window's backing store and the
// glyphs of its text.
inline constexpr std::size_t emergencyReserveBytes = 4u << 20;

} // namespace form
