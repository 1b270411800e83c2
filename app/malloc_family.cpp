// glibc's malloc family, replaced as a whole as glibc's manual asks of a
// replacement ("Replacing malloc"): each function forwards to the next
// definition in the process, found with dlsym(RTLD_NEXT), which is glibc's
// own or a preloaded allocator's (jemalloc, tcmalloc, glibc's malloc-debug
// library). A block therefore always goes back to the allocator that gave
// it, whichever that is. A request that cannot be met goes to the program's
// allocation policy, with its size in full.
#include "app/allocation_policy.h"
#include "app/allocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

namespace {

using Malloc = void* (*)(std::size_t);
using Free = void (*)(void*);
using Calloc = void* (*)(std::size_t, std::size_t);
using Realloc = void* (*)(void*, std::size_t);
using Memalign = void* (*)(std::size_t, std::size_t);
using PosixMemalign = int (*)(void**, std::size_t, std::size_t);
using UsableSize = std::size_t (*)(void*);
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The definitions that come after ours.
struct Next {
    Malloc malloc;
    Free free;
    Calloc calloc;
    Realloc realloc;
    Memalign memalign;
    Memalign alignedAlloc;
    PosixMemalign posixMemalign;
    UsableSize usableSize;
};
Next next;
std::atomic<bool> resolved {false};

// dlsym may ask for memory while it looks the functions up (for its error
// state): those requests are served from a small static arena, whose blocks
// carry their size in front and are never given back.
alignas(std::max_align_t) unsigned char arena[64 * 1024];
std::size_t arenaUsed = 0;
constexpr std::size_t arenaHeader = alignof(std::max_align_t);
[[gnu::tls_model("initial-exec")]] thread_local bool resolvingHere = false;

void* arenaBlock(std::size_t bytes)
{
    const std::size_t rounded = (bytes + arenaHeader - 1) / arenaHeader * arenaHeader;
    if (bytes > sizeof arena || arenaUsed + arenaHeader + rounded > sizeof arena) {
        errno = ENOMEM;
        return nullptr;
    }
    unsigned char* start = arena + arenaUsed;
    std::memcpy(start, &bytes, sizeof bytes);
    arenaUsed += arenaHeader + rounded;
    return start + arenaHeader; // zeroed: the arena is static and never reused
}

bool inArena(const void* block)
{
    const auto* byte = static_cast<const unsigned char*>(block);
    return byte >= arena && byte < arena + sizeof arena;
}

std::size_t arenaBlockSize(const void* block)
{
    std::size_t bytes = 0;
    std::memcpy(&bytes, static_cast<const unsigned char*>(block) - arenaHeader, sizeof bytes);
    return bytes;
}

template <typename Function>
Function lookUp(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The next definitions, looked up on the first request; null while that
// look-up is under way on this thread. The first request comes while the
// process is still single-threaded (the dynamic loader's and the C++
// runtime's start-up).
const Next* nextAllocator()
{
    if (resolved.load(std::memory_order_acquire)) [[likely]]
        return &next;
    if (resolvingHere)
        return nullptr;
    resolvingHere = true;
    next.malloc = lookUp<Malloc>("malloc");
    next.free = lookUp<Free>("free");
    next.calloc = lookUp<Calloc>("calloc");
    next.realloc = lookUp<Realloc>("realloc");
    next.memalign = lookUp<Memalign>("memalign");
    next.alignedAlloc = lookUp<Memalign>("aligned_alloc");
    next.posixMemalign = lookUp<PosixMemalign>("posix_memalign");
    next.usableSize = lookUp<UsableSize>("malloc_usable_size");
    resolvingHere = false;
    resolved.store(true, std::memory_order_release);
    return &next;
}

// The tests' fault injection: thread-local statics with constant
// initialisers, which need neither a lock nor an allocation.
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t requestsUntilFailure = 0;
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t requestCount = 0;

bool injectedFailure()
{
    ++requestCount;
    if (requestsUntilFailure == 0) [[likely]]
        return false;
    return --requestsUntilFailure == 0;
}

// Makes a request of `bytes`, a null from `attempt` being its failure: said
// and reported, then tried once more, or failed as the standard says when
// nobody reports. A null that says the request itself was wrong (EINVAL, an
// alignment that is none) is no lack of memory and is handed back as it is.
template <typename Attempt>
void* request(form::RequestedBytes bytes, Attempt attempt)
{
    // errno tells a wrong request from a lack of memory; a request that is
    // met leaves it as it was.
    const int saved = errno;
    errno = 0;
    void* block = nullptr;
    if (injectedFailure())
        errno = ENOMEM;
    else
        block = attempt();
    if (block) {
        errno = saved;
        return block;
    }
    if (errno == EINVAL)
        return nullptr;
    if (!allocator::policy::requestNotMet(bytes))
        return nullptr;
    block = attempt();
    if (!block)
        allocator::policy::endForLackOf();
    return block;
}

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

namespace allocator {

void failRequest(std::uint64_t n)
{
    requestsUntilFailure = n;
}

std::uint64_t requestsMade()
{
    return requestCount;
}

} // namespace allocator

extern "C" {

void* malloc(std::size_t bytes) noexcept
{
    const Next* next = nextAllocator();
    if (!next)
        return arenaBlock(bytes);
    return request(bytes, [&] { return next->malloc(bytes); });
}

void free(void* block) noexcept
{
    if (!block || inArena(block))
        return;
    // free never changes errno, whatever the allocator beneath does.
    const int saved = errno;
    nextAllocator()->free(block);
    errno = saved;
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    const Next* next = nextAllocator();
    if (!next) {
        std::size_t bytes = 0;
        return __builtin_mul_overflow(count, size, &bytes) ? nullptr : arenaBlock(bytes);
    }
    // Said in full even when it is more than a size_t holds.
    const form::RequestedBytes bytes = form::RequestedBytes(count) * size;
    return request(bytes, [&] { return next->calloc(count, size); });
}

void* realloc(void* old, std::size_t bytes) noexcept
{
    if (old && inArena(old)) {
        if (bytes == 0)
            return nullptr;
        void* block = malloc(bytes);
        if (block) {
            const std::size_t kept = arenaBlockSize(old);
            std::memcpy(block, old, kept < bytes ? kept : bytes);
        }
        return block;
    }
    const Next* next = nextAllocator();
    // realloc(block, 0) gives the block back and answers null: no failure.
    if (old && bytes == 0)
        return next->realloc(old, bytes);
    return request(bytes, [&] { return next->realloc(old, bytes); });
}

void* memalign(std::size_t alignment, std::size_t bytes) noexcept
{
    const Next* next = nextAllocator();
    return request(bytes, [&] { return next->memalign(alignment, bytes); });
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes) noexcept
{
    const Next* next = nextAllocator();
    return request(bytes, [&] { return next->alignedAlloc(alignment, bytes); });
}

int posix_memalign(void** out, std::size_t alignment, std::size_t bytes) noexcept
{
    const Next* next = nextAllocator();
    int result = 0;
    void* block = request(bytes, [&]() -> void* {
        void* made = nullptr;
        result = next->posixMemalign(&made, alignment, bytes);
        // It answers with its error rather than through errno.
        if (result != 0)
            errno = result;
        return made;
    });
    if (!block)
        return result != 0 ? result : ENOMEM;
    *out = block;
    return 0;
}

// valloc and pvalloc are memalign with the page size, as in glibc, so that
// their blocks come from the same allocator as every other.
void* valloc(std::size_t bytes) noexcept
{
    return memalign(pageSize(), bytes);
}

void* pvalloc(std::size_t bytes) noexcept
{
    const std::size_t page = pageSize();
    const std::size_t rounded = bytes == 0 ? page : (bytes + page - 1) / page * page;
    if (rounded < bytes) {
        // Rounded up past what a size_t holds: a request no allocator meets.
        return request(bytes, []() -> void* {
            errno = ENOMEM;
            return nullptr;
        });
    }
    return memalign(page, rounded);
}

std::size_t malloc_usable_size(void* block) noexcept
{
    if (!block)
        return 0;
    if (inArena(block))
        return arenaBlockSize(block);
    return nextAllocator()->usableSize(block);
}

// A thread's stack is memory the program asks for too, and one that cannot
// be had leaves the thread unstarted: Qt then waits for ever for what the
// thread was to do (the D-Bus connection of the accessibility bridge, a
// thread pool's work). It is reported with the stack's size.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument)
{
    static const auto create = lookUp<ThreadCreate>("pthread_create");
    int result = create(thread, attributes, start, argument);
    if (result != EAGAIN)
        return result;
    std::size_t stack = 0;
    pthread_attr_t defaults;
    if (attributes)
        pthread_attr_getstacksize(attributes, &stack);
    else if (pthread_getattr_default_np(&defaults) == 0) {
        pthread_attr_getstacksize(&defaults, &stack);
        pthread_attr_destroy(&defaults);
    }
    if (!allocator::policy::requestNotMet(stack))
        return result;
    result = create(thread, attributes, start, argument);
    if (result == EAGAIN)
        allocator::policy::endForLackOf();
    return result;
}

} // extern "C"
