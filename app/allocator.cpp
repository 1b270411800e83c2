#include "app/allocator.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <pthread.h>
#endif

#if defined(__GLIBC__)
// glibc's own allocator, which the replaced malloc, calloc and realloc
// forward to; free, and every block's bookkeeping, stay glibc's.
extern "C" void* __libc_malloc(std::size_t bytes);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t bytes);
#endif

namespace allocator {

namespace {

std::atomic<FailureReporter> reporter {nullptr};
// Read on every request: thread-local statics with constant initialisers,
// which need neither a lock nor an allocation.
thread_local bool reportsHere = false;
thread_local std::uint64_t requestsUntilFailure = 0;
thread_local std::uint64_t requestCount = 0;

// The C library's malloc itself, not the replacement below.
void* libcMalloc(std::size_t bytes)
{
#if defined(__GLIBC__)
    return __libc_malloc(bytes);
#else
    return std::malloc(bytes);
#endif
}

// Whether this request is to fail, for the tests that inject failures.
bool injectedFailure()
{
    ++requestCount;
    if (requestsUntilFailure == 0) [[likely]]
        return false;
    return --requestsUntilFailure == 0;
}

// A request of `bytes` was not met. Returns only when no reporter is set,
// for the request to fail as the standard says.
void notMet(std::size_t bytes)
{
    const FailureReporter report = reporter.load(std::memory_order_acquire);
    if (!report)
        return;
    if (!reportsHere)
        std::_Exit(-1);
    report(bytes);
}

void* newBlock(std::size_t bytes)
{
    void* block = injectedFailure() ? nullptr : libcMalloc(bytes ? bytes : 1);
    if (!block) {
        notMet(bytes);
        throw std::bad_alloc();
    }
    return block;
}

// An over-aligned block is carved out of a larger plain one, with the plain
// block's address kept just before it for its deletion: portable, and every
// block, aligned or not, then comes from the same malloc.
void* newBlock(std::size_t bytes, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t extra = align - 1 + sizeof(void*);
    void* plain = injectedFailure() || bytes > SIZE_MAX - extra ? nullptr : libcMalloc(bytes + extra);
    if (!plain) {
        notMet(bytes);
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(plain) + sizeof(void*);
    auto* block = reinterpret_cast<void*>((start + align - 1) / align * align);
    static_cast<void**>(block)[-1] = plain;
    return block;
}

void deleteAlignedBlock(void* block) noexcept
{
    if (block)
        std::free(static_cast<void**>(block)[-1]);
}

void* newBlockOrNull(std::size_t bytes) noexcept
{
    try {
        return newBlock(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* newBlockOrNull(std::size_t bytes, std::align_val_t alignment) noexcept
{
    try {
        return newBlock(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void reportFailuresOnThisThread(FailureReporter report)
{
    reportsHere = true;
    reporter.store(report, std::memory_order_release);
}

void failRequest(std::uint64_t n)
{
    requestsUntilFailure = n;
}

std::uint64_t requestsMade()
{
    return requestCount;
}

} // namespace allocator

// The replaceable global allocation functions, all of them, so that none of
// the library's versions is left to pair with these.
void* operator new(std::size_t bytes)
{
    return allocator::newBlock(bytes);
}
void* operator new[](std::size_t bytes)
{
    return allocator::newBlock(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return allocator::newBlockOrNull(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return allocator::newBlockOrNull(bytes);
}
void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    return allocator::newBlock(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment)
{
    return allocator::newBlock(bytes, alignment);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocator::newBlockOrNull(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocator::newBlockOrNull(bytes, alignment);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    allocator::deleteAlignedBlock(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    allocator::deleteAlignedBlock(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    allocator::deleteAlignedBlock(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    allocator::deleteAlignedBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    allocator::deleteAlignedBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    allocator::deleteAlignedBlock(block);
}

#if defined(__GLIBC__)
// A thread's stack is memory the program asks for too, and one that cannot
// be had leaves the thread unstarted: Qt then waits for ever for what the
// thread was to do (the D-Bus connection of the accessibility bridge, a
// thread pool's work). It is reported with the stack's size.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int result = create(thread, attributes, start, argument);
    if (result == EAGAIN) {
        std::size_t stack = 0;
        pthread_attr_t defaults;
        if (attributes)
            pthread_attr_getstacksize(attributes, &stack);
        else if (pthread_getattr_default_np(&defaults) == 0) {
            pthread_attr_getstacksize(&defaults, &stack);
            pthread_attr_destroy(&defaults);
        }
        allocator::notMet(stack);
    }
    return result;
}

// Qt's containers and images, and the libraries beneath it, allocate with
// malloc: those requests are the program's too.
extern "C" void* malloc(std::size_t bytes)
{
    void* block = allocator::injectedFailure() ? nullptr : __libc_malloc(bytes);
    if (!block)
        allocator::notMet(bytes);
    return block;
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;
    const bool overflows = __builtin_mul_overflow(count, size, &bytes);
    void* block = allocator::injectedFailure() ? nullptr : __libc_calloc(count, size);
    if (!block && bytes != 0)
        allocator::notMet(overflows ? SIZE_MAX : bytes);
    return block;
}

extern "C" void* realloc(void* old, std::size_t bytes)
{
    // realloc(block, 0) frees the block and answers null: no failure.
    void* block = allocator::injectedFailure() ? nullptr : __libc_realloc(old, bytes);
    if (!block && bytes != 0)
        allocator::notMet(bytes);
    return block;
}
#endif
