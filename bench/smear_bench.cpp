// What one pointer move of a stroke costs: a disc stamped, the canvas
// snapshotted into a new ByteSet, the previous one freed, the new one copied,
// decoded and cut into the picture button's shape. Run with ./dev bench.
#include "assets/constant_pool.h"
#include "bench/stroke_path.h"
#include "pictures/bmp_codec.h"
#include "runtime/operations.h"
#include "controls/pic_btn.h"
#include "runtime/qt_platform.h"
#include "runtime/runtime.h"
#include "pictures/shape.h"
#include "start_window/start_window_form.h"
#include "reveal/handlers.h"
#include "reveal/state.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace form::start;

// The real program without a screen: the start window loaded from its form
// with the program's handlers bound, shown on the offscreen
// platform but never painted: nothing here runs the event loop.
class Program {
public:
    Program()
    {
        reveal::loadProgram(m_runtime);
        // The hint would open a box in the middle of a measurement.
        form::writeProperty(windowId, hintTimer, form::property::timerPeriod, 0);
    }
    ~Program()
    {
        m_runtime.shutdown();
        reveal::isSmearing = 0;
    }

    // Lays both layers over a canvas `scale` times the window's width and height.
    void scale(int factor)
    {
        form::moveControl(windowId, canvas, 0, 0, 354 * factor, 692 * factor);
        form::moveControl(windowId, pictureButton, 0, 0, 354 * factor, 692 * factor);
    }

private:
    form::QtPlatform m_platform;
    form::Runtime m_runtime {m_platform};
};

// The scribble's path (bench/stroke_path.h) over a canvas `factor` times the
// window's width and height: the same moves, spread over the larger picture.
class ScaledPath {
public:
    explicit ScaledPath(int factor) : m_factor(factor), m_path(bench::pictureStrokePath()) {}
    QPoint next()
    {
        const bench::PathPoint p = m_path.next();
        return {p.x * m_factor, p.y * m_factor};
    }

private:
    int m_factor;
    bench::StrokePath m_path;
};

// The pointer moves `moves` times along the path while a stroke is on.
void smear(ScaledPath& path, int moves)
{
    for (int i = 0; i < moves; ++i) {
        const QPoint p = path.next();
        reveal::onCanvasMouseMoved(p.x(), p.y(), 0);
    }
}

// The discs of `moves` moves, drawn where the move handler draws them but
// without its snapshots: a long stroke's canvas in milliseconds. The next
// real move brings the snapshot and the button's shape up to date.
void stampDiscsOnly(ScaledPath& path, int moves)
{
    form::writeProperty(windowId, canvas, form::property::penColour, 0);
    form::writeProperty(windowId, canvas, form::property::brushColour, 0);
    const double radius = assets::discRadius();
    for (int i = 0; i < moves; ++i) {
        const QPoint p = path.next();
        form::drawEllipse(windowId, canvas, int(std::lround(p.x() - radius)), int(std::lround(p.y() - radius)),
                          int(std::lround(p.x() + radius)), int(std::lround(p.y() + radius)));
    }
}

// How far into a stroke the timed moves start, and how many are timed before
// the cover comes back. After 3000 moves the picture is a mix of cover and
// black whose shape has thousands of rectangles, as through most of a real
// scribble; the next 1500 keep it so.
constexpr int historyMoves = 3000;
constexpr int timedMovesPerCycle = 1500;

// A fresh cover, then the same stroke history as every other cycle. The
// stroke starts with a press on the picture, as on screen, which hides the
// picture button until the release.
ScaledPath startCycle(int factor)
{
    reveal::onReplayClicked();
    reveal::onPicBtnLeftPressed(0, 0, 0);
    ScaledPath path(factor);
    stampDiscsOnly(path, historyMoves);
    smear(path, 1);
    return path;
}

std::int64_t shapeRects()
{
    return std::int64_t(form::opaqueRects(*form::decodeBmp(reveal::revealSnapshot.data()), 0).size());
}

void BM_SmearMove(benchmark::State& state)
{
    Program program;
    const int factor = int(state.range(0));
    program.scale(factor);
    ScaledPath path = startCycle(factor);
    state.counters["shape_rects_at_start"] = double(shapeRects());
    std::int64_t moves = 0;
    for (auto _ : state) {
        const QPoint p = path.next();
        reveal::onCanvasMouseMoved(p.x(), p.y(), 0);
        if (++moves % timedMovesPerCycle == 0) {
            state.PauseTiming();
            path = startCycle(factor);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(reveal::revealSnapshot.data().size()));
    state.counters["pixels"] = double(354 * factor) * (692 * factor);
}
BENCHMARK(BM_SmearMove)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ShapeFromPicture(benchmark::State& state)
{
    Program program;
    startCycle(1);
    state.counters["shape_rects"] = double(shapeRects());
    const QImage rows = form::bgrRowsOf(*form::decodeBmp(reveal::revealSnapshot.data()));
    for (auto _ : state) {
        const QRegion shape = form::regionFromBands(form::opaqueRects(rows, 0));
        benchmark::DoNotOptimize(shape.rectCount());
    }
}
BENCHMARK(BM_ShapeFromPicture)->Unit(benchmark::kMicrosecond);

void BM_CopySnapshotBytes(benchmark::State& state)
{
    constexpr std::size_t snapshotBytes = 736350;
    std::vector<char> from(snapshotBytes, 1);
    std::vector<char> to(snapshotBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), snapshotBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(snapshotBytes));
}
BENCHMARK(BM_CopySnapshotBytes)->Unit(benchmark::kMicrosecond);

// Peak resident memory so far, from the kernel's own accounting.
std::int64_t peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoll(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Starts the peak over from the memory resident now, so that the larger
// canvases of the benchmarks before do not hide this one's peak; false if the
// kernel does not offer it.
bool resetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
}

// One long stroke must hold one snapshot at a time: the peak after 100 000
// moves stays within 1 MiB of the peak after 1 000.
void BM_LongStrokePeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        state.counters["peak_reset"] = resetPeakResident() ? 1 : 0;
        Program program;
        reveal::isSmearing = 1;
        ScaledPath path(1);
        smear(path, 1000);
        const std::int64_t early = peakResidentKiB();
        smear(path, 99000);
        const std::int64_t late = peakResidentKiB();
        state.counters["peak_after_1k_KiB"] = double(early);
        state.counters["peak_after_100k_KiB"] = double(late);
        state.counters["growth_KiB"] = double(late - early);
        if (late - early > 1024)
            state.SkipWithError("peak memory grew by more than 1 MiB over a long stroke");
    }
}
BENCHMARK(BM_LongStrokePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
