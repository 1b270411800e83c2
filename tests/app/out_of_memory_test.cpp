// Memory running out, wherever it runs out, ends in the runtime's fatal
// error: the line "velquin: 分配 N 字节内存失败!" on standard error at once,
// then, once the code that failed is done, the box with the size of the
// request that failed, then exit code -1. The program's allocator is linked
// in, and the tests fail its requests on purpose, one at a time, in child
// processes.
//   VELQUIN_OOM_SEED  which of an operation's requests are failed, besides
//                     the first and the last (a fixed choice by default, so
//                     a run is repeatable); each run prints the seed to replay
#include "app/allocator.h"
#include "assets/constant_pool.h"
#include "controls/window.h"
#include "reveal/handlers.h"
#include "reveal/state.h"
#include "runtime/application.h"
#include "runtime/fatal_error.h"
#include "runtime/memory_reserve.h"
#include "runtime/operations.h"
#include "runtime/qt_platform.h"
#include "runtime/runtime.h"
#include "start_window/start_window_form.h"
#include "tests/support/fake_platform.h"
#include "tests/support/headless.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <functional>
#include <memory>
#include <pthread.h>
#include <random>
#include <set>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace form::start;
using testing_support::FakePlatform;
using testing_support::PointerDriver;

std::uint64_t settingOr(const char* name, std::uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// `count` of the request numbers 1 to `requests` (all of them if there are
// fewer), the first and the last always among them, the rest drawn from
// `seed`; in ascending order.
std::set<std::uint64_t> requestsToFail(std::uint64_t requests, std::uint64_t count, std::uint64_t seed)
{
    std::set<std::uint64_t> chosen {1, requests};
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::uint64_t> between(1, requests);
    while (chosen.size() < std::min(count, requests))
        chosen.insert(between(random));
    return chosen;
}

// Every test draws from the one seed, with its own name mixed in (FNV-1a), so
// that operations with as many requests as each other are not failed at the
// same places.
std::uint64_t seedOfThisTest(std::uint64_t seed)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::uint64_t hash = 14695981039346656037ull;
    for (const char* name : {test->test_suite_name(), ".", test->name()}) {
        for (; *name; ++name)
            hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    }
    return seed ^ hash;
}

// What the box must say after the request that failed, and what the tests'
// reporter heard of it.
const char* const reportsTheFailedRequest = "错误信息：分配 [0-9]+ 字节内存失败!\r\n\\(the failed request's size\\)$";
form::RequestedBytes reportedBytes = 0;

bool reportFailure(form::RequestedBytes bytes)
{
    reportedBytes = bytes;
    return form::Runtime::outOfMemory(bytes);
}

// The failure is reported where the program reports it: once the event or
// handler in which memory ran out is over. Code a test runs outside them
// reaches that point here.
void onTheWayOut()
{
    form::Runtime::reportPendingFailure();
}

// The platform of these tests: fatal errors as the fake platform shows
// them, message boxes as the program shows them, each closed by the user as
// soon as its loop runs.
class BoxPlatform : public FakePlatform {
public:
    void showMessageBox(const QString& text, const QString& title, QWindow* front) override
    {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        m_qt.showMessageBox(text, title, front);
    }

private:
    form::QtPlatform m_qt;
};

// The whole toy, as the program runs it, headless.
class OutOfMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = reveal::loadProgram(runtime);
        // Hidden until a test shows it: a shown window is exposed and painted
        // whenever the event loop gets round to it, and those requests for
        // memory would fall into one run of an operation and not the next.
        window->hide();
        // The hint is left to the test that wants it.
        form::writeProperty(windowId, hintTimer, form::property::timerPeriod, 0);
        pointer = std::make_unique<PointerDriver>(*window);
    }

    void TearDown() override
    {
        runtime.shutdown();
        reveal::isSmearing = 0;
        reveal::canvasWindowHandle = 0;
        reveal::coverPictureHandle = 0;
    }

    // Shows the window and waits until it is painted.
    void showWindow(QWidget& widget)
    {
        widget.show();
        while (!widget.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
    }

    // A stroke over the picture, the same each time once the first one has
    // left the picture button showing its holes.
    void stroke()
    {
        pointer->pause();
        pointer->drag({{100, 300}, {120, 300}, {140, 310}});
    }

    // Runs `operation` once for whatever it sets up the first time, counts
    // the requests for memory a second run makes, then in child processes
    // fails one of them in a third run, for a sample of them chosen from the
    // seed: each must end in the fatal error with the size of the request
    // that failed. A child runs the test again up to its own failure, so it
    // makes the same choice from the same seed.
    void expectEveryRequestToBeFatal(const std::function<void()>& operation)
    {
        operation();
        const std::uint64_t before = allocator::requestsMade();
        operation();
        const std::uint64_t requests = allocator::requestsMade() - before;
        ASSERT_GT(requests, 0u);
        platform.whileFatalBoxIsOpen = [this] {
            const QString expected = QString::fromUtf8(form::allocationFailureText(reportedBytes).view());
            std::fprintf(stderr, platform.fatalErrorText.contains(expected) ? "(the failed request's size)"
                                                                            : "(another size)");
        };
        const std::uint64_t seed = settingOr("VELQUIN_OOM_SEED", 20261213);
        SCOPED_TRACE("replay with VELQUIN_OOM_SEED=" + std::to_string(seed));
        constexpr std::uint64_t samples = 6;
        const std::set<std::uint64_t> chosen = requestsToFail(requests, samples, seedOfThisTest(seed));
        if (!::testing::internal::InDeathTestChild()) {
            std::string numbers;
            for (const std::uint64_t n : chosen)
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
            std::printf("Failing requests %s of %llu, chosen with VELQUIN_OOM_SEED=%llu (set it to repeat them)\n",
                        numbers.c_str(), static_cast<unsigned long long>(requests),
                        static_cast<unsigned long long>(seed));
            std::fflush(stdout);
        }
        for (const std::uint64_t n : chosen) {
            EXPECT_EXIT(
                {
                    allocator::reportFailuresOnThisThread(&reportFailure);
                    allocator::failRequest(n);
                    operation();
                    onTheWayOut();
                },
                ::testing::ExitedWithCode(255), reportsTheFailedRequest)
                << "request " << n << " of " << requests;
        }
    }

    BoxPlatform platform;
    form::Runtime runtime {platform};
    form::Window* window = nullptr;
    std::unique_ptr<PointerDriver> pointer;
};

using OutOfMemoryDeathTest = OutOfMemoryTest;

TEST_F(OutOfMemoryDeathTest, DuringAStroke)
{
    expectEveryRequestToBeFatal([this] { stroke(); });
}

// Painting is no handler: the requests of the controls' own painting, and
// of Qt's, end in the fatal error all the same.
TEST_F(OutOfMemoryDeathTest, DuringPainting)
{
    showWindow(*window);
    stroke(); // the picture button with holes, the background through them
    expectEveryRequestToBeFatal([this] { window->repaint(); });
}

TEST_F(OutOfMemoryDeathTest, WhileTheHintBoxIsBuilt)
{
    expectEveryRequestToBeFatal([this] {
        runtime.runAsHandler([] { form::messageBox(assets::hintText(), assets::hintTitle()); });
    });
}

rlim_t addressSpaceInUse()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

void limitAddressSpaceTo(rlim_t bytes)
{
    const rlimit limit {bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
}

// The reserve is given back as soon as memory runs out: the request that
// failed is met when tried again, and the box still finds room afterwards.
TEST_F(OutOfMemoryDeathTest, TheBoxHasTheReserveToBeBuiltWith)
{
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            platform.whileFatalBoxIsOpen = [] {
                void* room = std::malloc(form::emergencyReserveBytes - (512 << 10));
                std::fprintf(stderr, room ? "room for the box" : "no room for the box");
            };
            limitAddressSpaceTo(addressSpaceInUse() + (1 << 20));
            {
                std::vector<char> big(3 << 20);
                std::fprintf(stderr, "[met when tried again]");
            }
            onTheWayOut();
        },
        ::testing::ExitedWithCode(255),
        "velquin: 分配 3145728 字节内存失败!\n\\[met when tried again\\]\\[错误\\] 运行时出错!\r\n\r\n"
        "错误信息：分配 3145728 字节内存失败!\r\nroom for the box$");
}

// A request that cannot be met even with the reserve given back ends the
// process there, the line said: no box is tried in a state that allows none.
TEST_F(OutOfMemoryDeathTest, ARequestTooLargeForTheReserveEndsAtOnce)
{
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            limitAddressSpaceTo(addressSpaceInUse() + (1 << 20));
            std::vector<char> big(64 << 20);
            std::fprintf(stderr, "the program carried on");
        },
        ::testing::ExitedWithCode(255), "velquin: 分配 67108864 字节内存失败!\n$");
}

// The box waits for the code that ran out to finish: a lock that code held
// (Qt's settings, its D-Bus connection) is free again when the box is built.
TEST_F(OutOfMemoryDeathTest, TheBoxComesOnceTheFailingCodeHasLetGoOfItsLocks)
{
    std::mutex libraryLock;
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            platform.whileFatalBoxIsOpen = [&libraryLock] {
                const bool free = libraryLock.try_lock();
                std::fprintf(stderr, free ? "the lock was free" : "the lock was held");
            };
            runtime.runAsHandler([&libraryLock] {
                const std::lock_guard hold(libraryLock);
                allocator::failRequest(1);
                ::operator delete(::operator new(64));
                std::fprintf(stderr, "[the handler went on]");
            });
        },
        ::testing::ExitedWithCode(255),
        "velquin: 分配 64 字节内存失败!\n\\[the handler went on\\]\\[错误\\].*分配 64 字节内存失败!\r\n"
        "the lock was free$");
}

// The box of a fatal error that cannot be built without memory running out
// again is not shown: the process ends with -1 all the same.
TEST_F(OutOfMemoryDeathTest, RunningOutWhileTheBoxIsBuiltEndsAtOnce)
{
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            platform.whileFatalBoxIsOpen = [] {
                allocator::failRequest(1);
                ::operator delete(::operator new(4));
                std::fprintf(stderr, "the box was built");
            };
            allocator::failRequest(1);
            ::operator delete(::operator new(4));
            onTheWayOut();
        },
        ::testing::ExitedWithCode(255), "分配 4 字节内存失败!\r\nvelquin: 分配 4 字节内存失败!\n$");
}

void* doNothing(void*)
{
    return nullptr;
}

// Starts a thread with a stack of `bytes`; says whether it ran.
bool startThread(std::size_t bytes)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, &doNothing, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

// A thread whose stack cannot be had is memory run out too, reported with
// the stack's size; Qt would otherwise wait for ever for the thread's work.
// The box is never built inside pthread_create: the thread starts once the
// reserve is given back, and the box comes after.
TEST_F(OutOfMemoryDeathTest, AThreadWithoutAStack)
{
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            limitAddressSpaceTo(addressSpaceInUse() + (1 << 20));
            std::fprintf(stderr, startThread(std::size_t(2) << 20) ? "[started]" : "[not started]");
            onTheWayOut();
        },
        ::testing::ExitedWithCode(255),
        "velquin: 分配 2097152 字节内存失败!\n\\[started\\]\\[错误\\].*错误信息：分配 2097152 字节内存失败!\r\n$");
    // A stack no reserve could make room for ends the process there.
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            startThread(std::size_t(1) << 44);
            std::fprintf(stderr, "the program carried on");
        },
        ::testing::ExitedWithCode(255), "velquin: 分配 17592186044416 字节内存失败!\n$");
}

// Qt's event handling throws for want of memory (a picture QImage could not
// allocate, a size Qt refuses): the application's notify ends it.
class ThrowingWidget : public QWidget {
public:
    explicit ThrowingWidget(std::function<void()> paint) : m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override { m_paint(); }

private:
    std::function<void()> m_paint;
};

TEST_F(OutOfMemoryDeathTest, ThrownFromAPaintEvent)
{
    struct Case {
        const char* what;
        std::function<void()> paint;
        const char* message;
    } cases[] = {
        {"AllocationFailure", [] { throw form::AllocationFailure {979872}; }, "分配 979872 字节内存失败!\r\n$"},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, "分配 0 字节内存失败!\r\n$"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                ThrowingWidget widget(c.paint);
                widget.resize(20, 20);
                showWindow(widget);
                widget.repaint();
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.what;
    }
}

TEST_F(OutOfMemoryDeathTest, StdBadAllocFromAHandler)
{
    EXPECT_EXIT(runtime.runAsHandler([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(255),
                "\\[错误\\] 运行时出错!\r\n\r\n错误信息：分配 0 字节内存失败!\r\n$");
}

// Only the GUI thread can show the box: memory that runs out on any other
// thread ends the process with -1 at once, and nothing more is done there.
TEST(OutOfMemoryOffTheGuiThreadDeathTest, EndsAtOnce)
{
    FakePlatform platform;
    form::Runtime runtime(platform);
    EXPECT_EXIT(
        {
            allocator::reportFailuresOnThisThread(&reportFailure);
            std::fprintf(stderr, "[another thread asks]");
            std::thread([] {
                allocator::failRequest(1);
                void* volatile block = std::malloc(100);
                std::free(block);
                std::fprintf(stderr, "the thread carried on");
            }).join();
            std::fprintf(stderr, "the program carried on");
        },
        ::testing::ExitedWithCode(255), "\\[another thread asks\\]velquin: 分配 100 字节内存失败!\n$");
}

// The allocator carves over-aligned blocks out of plain ones.
TEST(Allocator, OverAlignedRequestsAreAligned)
{
    struct alignas(256) Wide {
        char byte = 1;
    };
    std::vector<std::unique_ptr<Wide>> singles;
    for (int i = 0; i < 5; ++i) {
        singles.push_back(std::make_unique<Wide>());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(singles.back().get()) % 256, 0u);
    }
    const auto several = std::make_unique<Wide[]>(7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(several.get()) % 256, 0u);
    EXPECT_EQ(several[6].byte, 1);
    auto* orNull = new (std::nothrow) Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(orNull) % 256, 0u);
    delete orNull;
}

// The malloc family keeps glibc's rules, whichever allocator is beneath.
TEST(Allocator, KeepsTheMallocFamilysRules)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        const char* name;
        std::function<void*()> make;
        std::size_t alignment;
        std::size_t bytes;
    } cases[] = {
        {"malloc", [] { return std::malloc(100); }, alignof(std::max_align_t), 100},
        {"calloc", [] { return std::calloc(25, 4); }, alignof(std::max_align_t), 100},
        {"realloc", [] { return std::realloc(std::malloc(10), 100); }, alignof(std::max_align_t), 100},
        {"memalign", [] { return memalign(256, 100); }, 256, 100},
        {"aligned_alloc", [] { return aligned_alloc(64, 128); }, 64, 128},
        {"posix_memalign",
         [] {
             void* block = nullptr;
             return posix_memalign(&block, 1024, 100) == 0 ? block : nullptr;
         },
         1024, 100},
        {"valloc", [] { return valloc(100); }, page, 100},
        {"pvalloc", [] { return pvalloc(100); }, page, page},
    };
    for (const Case& c : cases) {
        void* block = c.make();
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u) << c.name;
        EXPECT_GE(malloc_usable_size(block), c.bytes) << c.name;
        if (std::string_view(c.name) == "calloc") {
            EXPECT_EQ(static_cast<unsigned char*>(block)[99], 0) << c.name;
        }
        // free keeps errno as it was.
        errno = 12345;
        std::free(block);
        EXPECT_EQ(errno, 12345) << c.name;
    }
    // A request that is wrong, not too large, is no lack of memory.
    void* block = nullptr;
    EXPECT_EQ(posix_memalign(&block, 3, 100), EINVAL);
    // realloc to nothing gives the block back and is no failure either.
    EXPECT_EQ(std::realloc(std::malloc(10), 0), nullptr);
}

// Sizes are said in full and unsigned, even past what a size_t holds.
TEST(AllocatorDeathTest, SaysEverySizeInFull)
{
    // Through volatiles, so that the compiler neither refuses the sizes nor
    // drops a request whose block is only given back.
    static volatile std::size_t largest = SIZE_MAX;
    [[maybe_unused]] static void* volatile block = nullptr;
    struct Case {
        const char* name;
        std::function<void()> request;
        const char* said;
    } cases[] = {
        {"malloc(SIZE_MAX)", [] { block = std::malloc(largest); }, "分配 18446744073709551615 字节"},
        {"calloc overflowing to 0", [] { block = std::calloc(std::size_t(largest >> 32) + 1, std::size_t(1) << 32); },
         "分配 18446744073709551616 字节"},
        {"calloc(SIZE_MAX, 3)", [] { block = std::calloc(largest, 3); }, "分配 55340232221128654845 字节"},
        {"realloc", [] { block = std::realloc(std::malloc(1), largest - 1); }, "分配 18446744073709551614 字节"},
        {"aligned new",
         [] { ::operator delete(::operator new(largest - 8, std::align_val_t(64)), std::align_val_t(64)); },
         "分配 18446744073709551607 字节"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                FakePlatform platform;
                form::Runtime runtime(platform);
                allocator::reportFailuresOnThisThread(&reportFailure);
                c.request();
                std::fprintf(stderr, "the program carried on");
            },
            ::testing::ExitedWithCode(255), std::string("velquin: ") + c.said + "内存失败!\n$")
            << c.name;
    }
}

// Held back, the reserve costs address space and nothing resident.
TEST(MemoryReserve, TouchesNoPage)
{
    constexpr rlim_t reserveBytes = 64 << 20;
    auto residentKiB = [] {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word) {
            if (word == "VmRSS:") {
                long kib = 0;
                status >> kib;
                return kib;
            }
        }
        return -1L;
    };
    const long residentBefore = residentKiB();
    const rlim_t addressSpaceBefore = addressSpaceInUse();
    form::MemoryReserve reserve(reserveBytes);
    const rlim_t addressSpaceTaken = addressSpaceInUse() - addressSpaceBefore;
    EXPECT_GE(addressSpaceTaken, reserveBytes);
    EXPECT_LT(addressSpaceTaken, reserveBytes + (1 << 20));
    EXPECT_LT(residentKiB() - residentBefore, 1024);
}

// Address space mapped on its own, as the box's backing store is; null when
// a limit refuses it.
void* mapAddressSpace(std::size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

// Under a limit with room for the reserve and a little more, a request the
// size of the reserve is refused while it is held and met once it is given
// back; giving it back again leaves alone what has taken its place since.
TEST(MemoryReserveDeathTest, HoldsItsAddressSpaceUntilReleased)
{
    constexpr std::size_t reserveBytes = 16 << 20;
    EXPECT_EXIT(
        {
            limitAddressSpaceTo(addressSpaceInUse() + reserveBytes + (4 << 20));
            form::MemoryReserve reserve(reserveBytes);
            std::fprintf(stderr, mapAddressSpace(reserveBytes) ? "[met while held]" : "[refused while held]");
            reserve.release();
            auto* block = static_cast<volatile char*>(mapAddressSpace(reserveBytes));
            std::fprintf(stderr, block ? "[met once released]" : "[refused once released]");
            reserve.release();
            if (block) {
                block[0] = 1;
                block[reserveBytes - 1] = 1;
                std::fprintf(stderr, "[still mapped after a second release]");
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[refused while held\\]\\[met once released\\]\\[still mapped after a second release\\]$");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; the threadsafe style re-executes the binary instead,
    // which Qt's threads survive.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    form::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
