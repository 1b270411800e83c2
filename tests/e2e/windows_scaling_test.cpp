// The real velquin.exe under Wine with Windows scaling at 150 % and 200 %
// (a desktop DPI of 144 and 192). The program is aware of each monitor's
// scale, so Windows leaves its sizing to it: the outer window is the form's
// 354 x 692 times the scale, in device pixels, it opens centred on the
// desktop, and the holes lie exactly under the discs. Qt sizes the client
// area in whole logical pixels, so at 200 % an odd frame height leaves the
// outer height a pixel short; nothing more.
#include "tests/desktop/desktop.h"
#include "tests/e2e/program_windows.h"
#include "tests/e2e/shown_pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::DesktopKind;
using e2e::waitUntil;
using namespace program_windows;

struct Scaling {
    int dpi;
    const char* name;
};

void PrintTo(const Scaling& scaling, std::ostream* os)
{
    *os << scaling.name;
}

class WindowsScaling : public ::testing::TestWithParam<Scaling> {
protected:
    // Room for the window at 200 %: 708 x 1384 device pixels.
    static constexpr QSize desktopSize {2048, 1536};

    void SetUp() override
    {
        desktop = e2e::Desktop::start(DesktopKind::Wine, {.title = title, .boxTitle = hintTitle}, desktopSize,
                                      e2e::XSession::Access::Open, GetParam().dpi);
        ASSERT_TRUE(desktop && desktop->failure().empty()) << (desktop ? desktop->failure() : "no desktop");
        program = desktop->startProgram();
        ASSERT_TRUE(program.started());
        const auto window = desktop->x().waitForWindow(title, 30s);
        ASSERT_TRUE(window.has_value()) << "the main window did not show";
        // Wine shows a Windows window as an X window of its window rectangle.
        std::optional<QRect> last;
        int sameReads = 0;
        waitUntil(
            [&] {
                const QRect now = desktop->x().windowGeometry(*window);
                sameReads = last == now ? sameReads + 1 : 0;
                last = now;
                return sameReads >= 5 && now.width() > 1;
            },
            15s);
        ASSERT_TRUE(last.has_value());
        frame = *last;
    }

    // A device-pixel length of `logical` pixels at this scale.
    int device(int logical) const { return logical * GetParam().dpi / 96; }

    std::unique_ptr<e2e::Desktop> desktop;
    e2e::Process program;
    QRect frame;
};

TEST_P(WindowsScaling, OuterWindowIsTheFormsSizeScaledAndCentred)
{
    const QSize expected(device(354), device(692));
    EXPECT_NEAR(frame.width(), expected.width(), 1) << "outer " << frame.width() << "x" << frame.height();
    EXPECT_NEAR(frame.height(), expected.height(), 1) << "outer " << frame.width() << "x" << frame.height();
    const QPoint centred((desktopSize.width() - expected.width()) / 2, (desktopSize.height() - expected.height()) / 2);
    EXPECT_NEAR(frame.x(), centred.x(), 1) << "at " << frame.x() << "," << frame.y();
    EXPECT_NEAR(frame.y(), centred.y(), 1) << "at " << frame.x() << "," << frame.y();
}

// While the button is down a disc shows black; after the release exactly
// the device pixels that were black show the hidden picture, stretched to
// the client area's device pixels, and every other pixel is as it was.
TEST_P(WindowsScaling, HolesLieExactlyUnderTheDiscs)
{
    e2e::XSession& x = desktop->x();
    ASSERT_TRUE(waitUntil([&] { return desktop->box().has_value(); }, 10s)) << "the hint box did not appear";
    desktop->activateBox();
    x.key("Return");
    ASSERT_TRUE(waitUntil([&] { return !desktop->box(); }, 5s)) << "the hint box did not go";
    const auto windows = desktop->windowsFrame();
    ASSERT_TRUE(windows.has_value());
    const QRect client = windows->client;

    const QPoint spot = client.center();
    const QRect around(spot - QPoint(device(24), device(24)), QSize(device(48), device(48)));
    const auto isBlack = [](QRgb c) { return (c & 0xFFFFFF) == 0; };
    x.moveTo(desktop->parkingSpot());
    const QImage before = x.grabUntilSettled(around, [](const QImage&) { return true; }, 3s);
    x.moveTo(spot - QPoint(device(60), 0));
    x.press();
    x.moveTo(spot);
    const QImage down = x.grabUntilSettled(
        around, [&](const QImage& shown) { return isBlack(shown.pixel(spot - around.topLeft())); }, 3s);
    x.release();
    int black = 0;
    for (int row = 0; row < down.height(); ++row)
        for (int column = 0; column < down.width(); ++column)
            black += isBlack(down.pixel(column, row));
    // A disc of 20 logical pixels across, at this scale.
    const double across = device(20);
    EXPECT_NEAR(black, 3.14159 / 4 * across * across, across * 4) << "no disc of the expected size";

    const QImage hidden = e2e::picturesShownIn(client.size()).hidden;
    QString where;
    const auto asExpected = [&](const QImage& shown) {
        for (int row = 0; row < shown.height(); ++row) {
            for (int column = 0; column < shown.width(); ++column) {
                const QPoint inClient = around.topLeft() + QPoint(column, row) - client.topLeft();
                const QColor expected = isBlack(down.pixel(column, row)) ? hidden.pixelColor(inClient)
                                                                        : before.pixelColor(column, row);
                if (!e2e::nearColour(shown.pixelColor(column, row), expected)) {
                    where = QStringLiteral("device pixel %1,%2 of the client shows %3, expected %4")
                                .arg(inClient.x())
                                .arg(inClient.y())
                                .arg(shown.pixelColor(column, row).name(), expected.name());
                    return false;
                }
            }
        }
        return true;
    };
    const QImage after = x.grabUntilSettled(around, asExpected, 3s);
    EXPECT_TRUE(asExpected(after)) << where.toStdString();
}

// Where a Windows build is configured.
std::vector<Scaling> scalings()
{
    if (e2e::withWine({}).empty())
        return {};
    return {{144, "Percent150"}, {192, "Percent200"}};
}

INSTANTIATE_TEST_SUITE_P(, WindowsScaling, ::testing::ValuesIn(scalings()),
                         [](const auto& info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsScaling);

} // namespace
