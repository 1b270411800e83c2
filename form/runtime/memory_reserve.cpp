#include "runtime/memory_reserve.h"

#include <cstdlib>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace form {

// Mapped on its own, the reserve gives back address space when released:
// what a limit on the address space counts, and what the box needs for the
// memory it maps rather than allocates (its backing store). Its pages are
// never touched, so they never become resident. On Windows the heap commits
// a block this large when it is allocated, which is what a lack of memory
// there is about; untouched, its pages are not resident either.
MemoryReserve::MemoryReserve(std::size_t bytes) : m_bytes(bytes)
{
#if defined(__unix__)
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_block = block == MAP_FAILED ? nullptr : block;
#else
    m_block = std::malloc(bytes);
#endif
}

void MemoryReserve::release()
{
    if (!m_block)
        return;
#if defined(__unix__)
    munmap(m_block, m_bytes);
#else
    std::free(m_block);
#endif
    m_block = nullptr;
}

} // namespace form
