// A long, seeded, random stream of input through the runtime's real
// dispatch, with the program's invariants checked after every event: among
// them, that the snapshot the picture button was given is the canvas's own
// encoding.
//   VELQUIN_STORM_EVENTS  number of events (200000 by default)
//   VELQUIN_STORM_SEED    another stream (a fixed one by default, so a run
//                         is repeatable); a failure prints the seed to replay
#include "assets/constant_pool.h"
#include "pictures/bmp_codec.h"
#include "controls/draw_panel.h"
#include "runtime/operations.h"
#include "controls/pic_btn.h"
#include "runtime/runtime.h"
#include "pictures/shape.h"
#include "start_window/start_window_form.h"
#include "controls/window.h"
#include "reveal/handlers.h"
#include "reveal/state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/headless.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <random>
#include <string>

namespace {

using namespace form::start;

std::uint64_t settingOr(const char* name, std::uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

class Storm {
public:
    explicit Storm(std::uint64_t seed) : m_random(seed) {}

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    QPoint anywhere()
    {
        // Mostly over the picture, sometimes past its edges or out of the window.
        if (chance(85))
            return {pick(0, 353), pick(0, 691)};
        return {pick(-60, 420), pick(-60, 760)};
    }

private:
    std::mt19937_64 m_random;
};

// The snapshot the program holds shows the canvas as it is now: its bytes
// are the canvas's own BMP encoding, byte for byte. A drawing that left its
// rows out of the canvas's journal would leave them stale in the next
// snapshot. The canvas is encoded again only when it or the snapshot may
// have changed, which keeps a check after every event affordable.
class SnapshotOfTheCanvas {
public:
    ::testing::AssertionResult matches(const form::ByteSet& snapshot, const QImage& canvas)
    {
        const std::optional<form::ByteSet::Origin> origin = snapshot.origin();
        const Key key {canvas.cacheKey(), snapshot.block(), origin ? origin->version : 0};
        if (key == m_checked)
            return ::testing::AssertionSuccess();
        if (m_encoding.size() != form::bmpFileSize(canvas.size())) {
            const form::ByteSet whole = form::encodeBmp(canvas);
            m_encoding.assign(whole.data().begin(), whole.data().end());
        } else {
            for (int y = 0; y < canvas.height(); ++y)
                form::writeBmpRow(m_encoding, canvas, y);
        }
        const std::span<const std::uint8_t> bytes = snapshot.data();
        if (bytes.size() != m_encoding.size())
            return ::testing::AssertionFailure() << "the snapshot has " << bytes.size() << " bytes, the canvas's encoding "
                                                 << m_encoding.size();
        const auto [mine, theirs] = std::mismatch(bytes.begin(), bytes.end(), m_encoding.begin());
        if (mine != bytes.end()) {
            const auto offset = std::size_t(mine - bytes.begin());
            const std::size_t headerBytes = m_encoding.size() - form::bmpStride(canvas.width()) * std::size_t(canvas.height());
            return ::testing::AssertionFailure()
                << "the snapshot differs from the canvas at byte " << offset << " (picture row "
                << (offset < headerBytes ? -1 : canvas.height() - 1 - int((offset - headerBytes) / form::bmpStride(canvas.width())))
                << ")";
        }
        m_checked = key;
        return ::testing::AssertionSuccess();
    }

private:
    struct Key {
        qint64 canvas = 0;
        const std::uint8_t* block = nullptr;
        std::uint64_t version = 0;
        bool operator==(const Key&) const = default;
    };
    Key m_checked;
    std::vector<std::uint8_t> m_encoding;
};

// With the button up the capture is held, if at all, only for hover: by the
// link (which no press captures) or by the visible picture button under the
// pointer; never by the canvas or a hidden button, as a lost press would.
bool holdsForHoverOnly(form::Control* holder, form::Window& window, QPoint pointer)
{
    if (!holder || holder->kind() == form::Kind::HyperLinker)
        return true;
    return holder->kind() == form::Kind::PicBtn && !holder->widget()->isHidden()
        && window.controlAt(pointer) == holder;
}

TEST(EventStorm, InvariantsHoldAfterEveryEvent)
{
    const std::uint64_t events = settingOr("VELQUIN_STORM_EVENTS", 200000);
    const std::uint64_t seed = settingOr("VELQUIN_STORM_SEED", 20261212);
    SCOPED_TRACE("replay with VELQUIN_STORM_SEED=" + std::to_string(seed));
    Storm storm(seed);

    SnapshotOfTheCanvas snapshotOfTheCanvas;
    // The program frees each snapshot before it keeps the next, so the
    // canvas's journal takes turns between two blocks (see reveal_test).
    std::set<const std::uint8_t*> snapshotBlocks;
    {
        testing_support::FakePlatform platform;
        form::Runtime runtime {platform};
        form::Window* window = reveal::loadProgram(runtime);
        QPointer<form::Window> alive(window);
        testing_support::PointerDriver input(*window);
        // The box swallows whatever the pointer does while it is open: the
        // window hears of no move and no Leave, and a box opened mid-stroke
        // may take the release with it. The next input may be a press far
        // from where the window last saw the pointer.
        bool boxWasOpen = false;
        platform.whileBoxIsOpen = [&] {
            boxWasOpen = true;
            if (storm.chance(50))
                input.loseRelease();
        };
        auto* picBtn = dynamic_cast<form::PicBtn*>(runtime.unit(windowId, pictureButton));
        form::Control* timer = runtime.unit(windowId, hintTimer);
        auto* canvasPanel = dynamic_cast<form::DrawPanel*>(runtime.unit(windowId, canvas));
        const QWidget* canvasWidget = canvasPanel;

        // A point of the client area where `wanted` says yes, if the stream
        // finds one in a few tries.
        const auto findPoint = [&](auto wanted) -> std::optional<QPoint> {
            for (int attempt = 0; attempt < 40; ++attempt) {
                const QPoint at(storm.pick(0, window->width() - 1), storm.pick(0, window->height() - 1));
                if (wanted(window->controlAt(at), at))
                    return at;
            }
            return std::nullopt;
        };
        // A press and release on a hole of the shown picture reach nobody.
        const auto pressOnAHoleChangesNothing = [&](std::uint64_t i) {
            const std::optional<QPoint> hole = findPoint([](form::Control* c, QPoint) { return c == nullptr; });
            if (picBtn->isHidden() || !hole)
                return;
            const qint64 canvasKey = canvasPanel->image().cacheKey();
            const std::uint8_t* snapshot = reveal::revealSnapshot.data().data();
            input.pause();
            input.press(*hole);
            ASSERT_TRUE(alive);
            EXPECT_FALSE(picBtn->isHidden()) << "event " << i << ": a press on a hole showed the canvas";
            EXPECT_EQ(reveal::isSmearing, 0) << "event " << i << ": a press on a hole started a stroke";
            input.release(*hole);
            ASSERT_TRUE(alive);
            EXPECT_FALSE(picBtn->isHidden()) << "event " << i;
            EXPECT_EQ(canvasPanel->image().cacheKey(), canvasKey) << "event " << i;
            EXPECT_EQ(reveal::revealSnapshot.data().data(), snapshot) << "event " << i;
            EXPECT_EQ(runtime.capture(), nullptr) << "event " << i;
        };
        // After a box, a press on the picture and a drag stamp a disc there.
        const auto strokeDraws = [&](std::uint64_t i) {
            // A stroke whose release the box took ends first, which shows the
            // picture button: the press must then land on an opaque pixel.
            const bool strokePending = runtime.captureIsForPress();
            const std::optional<QPoint> start = findPoint([&](form::Control* c, QPoint at) {
                if (c != canvasPanel && c != picBtn)
                    return false;
                return !strokePending || picBtn->shapeContains(picBtn->mapFrom(window, at));
            });
            if (!start)
                return;
            const QPoint to = *start + QPoint(3, 3);
            input.pause();
            input.press(*start);
            ASSERT_TRUE(alive);
            EXPECT_EQ(reveal::isSmearing, 1) << "event " << i << ": a press after the box started no stroke";
            input.move(to);
            ASSERT_TRUE(alive);
            const QImage& drawn = canvasPanel->image();
            if (drawn.rect().contains(to)) {
                EXPECT_EQ(drawn.pixelColor(to), QColor(Qt::black)) << "event " << i << ": the stroke drew nothing";
            }
            input.release(to);
            ASSERT_TRUE(alive);
            EXPECT_EQ(reveal::isSmearing, 0) << "event " << i;
        };

        // The stream must reach every state, or it proves little.
        std::uint64_t revealed = 0;
        std::uint64_t smearing = 0;
        for (std::uint64_t i = 0; i < events; ++i) {
            const int kind = storm.pick(1, 100);
            const qint64 canvasBefore = canvasPanel->image().cacheKey();
            bool pointerInput = true;
            bool moved = false;
            QPoint at = storm.anywhere();
            if (kind <= 48) {
                input.move(at);
                moved = true;
            } else if (kind <= 63) {
                input.press(at);
            } else if (kind <= 78) {
                input.release(at);
            } else if (kind <= 80) {
                input.loseRelease(); // the release went to another program
                pointerInput = false;
            } else if (kind <= 84) {
                at = {storm.pick(0, 39), storm.pick(0, 31)}; // the replay button
                input.click(at);
            } else {
                pointerInput = false;
                if (kind <= 88) {
                    static const Qt::KeyboardModifiers modifiers[] = {Qt::ControlModifier, Qt::ShiftModifier,
                                                                      Qt::AltModifier};
                    input.key(Qt::Key_Escape, modifiers[storm.pick(0, 2)]);
                } else if (kind <= 91) {
                    input.key(Qt::Key_Space);
                } else if (kind <= 93) {
                    input.key(Qt::Key_Tab);
                } else if (kind <= 95) {
                    runtime.raise(*timer, form::event::periodic);
                } else {
                    input.pause();
                }
            }

            ASSERT_TRUE(alive) << "event " << i;
            ASSERT_NE(canvasWidget->isHidden(), picBtn->isHidden()) << "event " << i << ": exactly one layer shows";
            snapshotBlocks.insert(reveal::revealSnapshot.block());
            ASSERT_LE(snapshotBlocks.size(), 2u) << "event " << i << ": a snapshot was kept";
            ASSERT_TRUE(snapshotOfTheCanvas.matches(reveal::revealSnapshot, canvasPanel->image())) << "event " << i;
            // The picture button holds a copy of the current snapshot, and its
            // shape is that snapshot's non-black pixels.
            const std::span<const std::uint8_t> snapshot = reveal::revealSnapshot.data();
            const auto pixels = form::bmpPixels(snapshot);
            ASSERT_TRUE(pixels.has_value()) << "event " << i;
            const form::BitmapView shown = picBtn->currentPicture();
            ASSERT_EQ(shown.width, pixels->width);
            ASSERT_EQ(shown.height, pixels->height);
            ASSERT_EQ(0, std::memcmp(shown.row(shown.height - 1), pixels->row(pixels->height - 1),
                                     form::bmpStride(shown.width) * std::size_t(shown.height)))
                << "event " << i;
            ASSERT_EQ(picBtn->shape(), form::regionFromBands(form::opaqueRects(*pixels, 0))) << "event " << i;
            // Input with the button up ends any stroke: nothing is stamped, and
            // the capture is held, if at all, by a visible control for hover.
            if (pointerInput && !input.leftDown()) {
                ASSERT_EQ(reveal::isSmearing, 0) << "event " << i;
                if (moved) {
                    ASSERT_EQ(canvasPanel->image().cacheKey(), canvasBefore) << "event " << i << ": stamped";
                }
                form::Control* holder = runtime.capture();
                ASSERT_TRUE(holdsForHoverOnly(holder, *window, at))
                    << "event " << i << ": a press's capture outlived the button (unit " << std::hex
                    << (holder ? holder->unitId() : 0) << std::dec << ")";
            }
            if (!input.leftDown()) {
                if (boxWasOpen)
                    strokeDraws(i);
                pressOnAHoleChangesNothing(i);
                if (::testing::Test::HasFailure())
                    return;
            }
            boxWasOpen = false;
            revealed += !picBtn->isHidden();
            smearing += reveal::isSmearing;
        }
        EXPECT_GT(revealed, events / 20);
        EXPECT_GT(smearing, events / 20);
        runtime.shutdown();
    }
    EXPECT_TRUE(reveal::revealSnapshot.isNull()) << "a snapshot outlived the exit routine";
    reveal::isSmearing = 0;
    reveal::canvasWindowHandle = 0;
    reveal::coverPictureHandle = 0;
}

} // namespace
