#include "app/allocator.h"
#include "app/allocation_policy.h"

#include "form/runtime/standard_error.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>

// msvcrt.dll's new handler and new mode, exported under their Visual C++
// names only, which MinGW's <new.h> does not reach.
using MallocFailureHandler = int (*)(std::size_t);
extern "C" MallocFailureHandler setMsvcrtNewHandler(MallocFailureHandler)
    __asm__("\"?_set_new_handler@@YAP6AH_K@ZP6AH0@Z@Z\"");
extern "C" int setMsvcrtNewMode(int) __asm__("\"?_set_new_mode@@YAHH@Z\"");
#endif

namespace allocator {

namespace {

std::atomic<FailureReporter> reporter {nullptr};

// The thread that reports, the one that can show the fatal-error box. On
// Windows it is told by its id: MinGW's thread-local variables are emulated,
// and their first use on a thread asks malloc for memory.
#if defined(_WIN32)
std::atomic<DWORD> reportingThread {0};
bool isReportingThread()
{
    return reportingThread.load(std::memory_order_relaxed) == GetCurrentThreadId();
}
#else
[[gnu::tls_model("initial-exec")]] thread_local bool reportsHere = false;
bool isReportingThread()
{
    return reportsHere;
}
#endif

#if defined(_WIN32)
// With the C runtime's new mode on, a malloc that fails anywhere in the
// process (in every module that shares msvcrt.dll: the program, Qt's DLLs,
// libjpeg) calls this, and tries again while it answers 1.
int onFailedMalloc(std::size_t bytes)
{
    return policy::requestNotMet(bytes) ? 1 : 0;
}
#endif

} // namespace

namespace policy {

bool requestNotMet(form::RequestedBytes bytes)
{
    const FailureReporter report = reporter.load(std::memory_order_acquire);
    if (!report)
        return false;
    form::standard_error::sayLine(form::allocationFailureText(bytes).view());
    // The first failure begins the end of the process: only its request is
    // tried again, so that no caller that retries while told to (msvcrt's
    // malloc does) can go round for ever.
    static std::atomic<bool> retried {false};
    if (isReportingThread() && !retried.exchange(true) && report(bytes))
        return true;
    endForLackOf();
}

void endForLackOf()
{
    form::standard_error::passOnHeld();
    std::_Exit(-1);
}

} // namespace policy

void reportFailuresOnThisThread(FailureReporter report)
{
#if defined(_WIN32)
    reportingThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
    setMsvcrtNewHandler(&onFailedMalloc);
    setMsvcrtNewMode(1);
#else
    reportsHere = true;
#endif
    reporter.store(report, std::memory_order_release);
}

namespace {

// Every block, aligned or not, comes from malloc: with glibc the replaced
// one, which reports what it cannot meet; elsewhere the C runtime's, whose
// failures reach the new handler set above.
void* newBlock(std::size_t bytes)
{
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// An over-aligned block is carved out of a larger plain one, with the plain
// block's address kept just before it for its deletion: portable, and the
// same malloc serves every block.
void* newBlock(std::size_t bytes, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t extra = align - 1 + sizeof(void*);
    if (bytes > SIZE_MAX - extra) {
        if (policy::requestNotMet(bytes))
            policy::endForLackOf(); // no retry makes it fit
        throw std::bad_alloc();
    }
    void* plain = newBlock(bytes + extra);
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
