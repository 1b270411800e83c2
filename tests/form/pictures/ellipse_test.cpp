/*
 * Tests paintEllipse, which fills the ellipse inscribed in a half-open rectangle, paints its
 * outline with the pen and its inside with the brush, clips to the picture and returns a rectangle
 * covering what it changed. The tests check the bounds, symmetry, corner order, clipping, and
 * empty or out-of-range rectangles. The last test compares the painter with paintedPixelByPixel, a
 * reference that applies the rule one pixel at a time, over 400 random shapes.
 */
#include "pictures/ellipse.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using testing_support::filledPicture;
using testing_support::isBlack;

// Unites a 1×1 rectangle for each black pixel; with no black pixels the result is an empty QRect.
QRect blackBounds(const QImage& picture)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (isBlack(picture.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

TEST(Ellipse, DiscCoversColumnsAndRowsUpToButExcludingRightAndBottom)
{
    QImage picture = filledPicture(100, 100, Qt::white);
    const int x = 50, y = 40;
    // The right and bottom edges are exclusive, so the painted columns run from 40 to 59 and rows
    // from 30 to 49, and the QPoint corners below are inclusive.
    const QRect changed = form::paintEllipse(picture, x - 10, y - 10, x + 10, y + 10, {0u, 0u});
    EXPECT_EQ(blackBounds(picture), QRect(QPoint(x - 10, y - 10), QPoint(x + 9, y + 9)));
    // The returned rectangle may be larger than the painted area but must cover it.
    EXPECT_TRUE(changed.contains(blackBounds(picture)));
    // Corners stay unpainted; the centre and the four extreme mid-points are painted.
    EXPECT_FALSE(isBlack(picture.pixelColor(x - 10, y - 10)));
    EXPECT_FALSE(isBlack(picture.pixelColor(x + 9, y + 9)));
    EXPECT_TRUE(isBlack(picture.pixelColor(x - 10, y)));
    EXPECT_TRUE(isBlack(picture.pixelColor(x + 9, y - 1)));
    EXPECT_TRUE(isBlack(picture.pixelColor(x, y - 10)));
    EXPECT_TRUE(isBlack(picture.pixelColor(x - 1, y + 9)));
}

TEST(Ellipse, DiscIsSymmetricAboutItsCentre)
{
    QImage picture = filledPicture(20, 20, Qt::white);
    // With a 20-pixel square at the origin the centre is at 9.5, so the expected pixels mirror as
    // x ↔ 19 − x, y ↔ 19 − y and x ↔ y.
    form::paintEllipse(picture, 0, 0, 20, 20, {0u, 0u});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(picture.pixelColor(x, y), picture.pixelColor(19 - x, y)) << x << "," << y;
            ASSERT_EQ(picture.pixelColor(x, y), picture.pixelColor(x, 19 - y)) << x << "," << y;
            ASSERT_EQ(picture.pixelColor(x, y), picture.pixelColor(y, x)) << x << "," << y;
        }
    }
}

TEST(Ellipse, UnnormalisedRectangleDrawsTheSame)
{
    QImage a = filledPicture(40, 40, Qt::white);
    QImage b = a.copy();
    form::paintEllipse(a, 5, 7, 25, 30, {0u, 0u});
    // The corners are given swapped, so the painter must order them itself.
    form::paintEllipse(b, 25, 30, 5, 7, {0u, 0u});
    EXPECT_EQ(a, b);
}

TEST(Ellipse, ClippedAtEveryEdgeIncludingNegativeCoordinates)
{
    QImage picture = filledPicture(30, 30, Qt::white);
    form::paintEllipse(picture, -15, -15, 5, 5, {0u, 0u});
    // Centre (-5, -5), radius 10: row 0 is 5.5 below the centre, so it reaches x = 2.
    EXPECT_TRUE(isBlack(picture.pixelColor(0, 0)));
    EXPECT_TRUE(isBlack(picture.pixelColor(2, 0)));
    EXPECT_FALSE(isBlack(picture.pixelColor(3, 0)));
    // The centre is (35, 35) with radius 10; pixel (29, 29) has its centre 5.5 away on each axis,
    // about 7.8 in all, so it lies inside.
    form::paintEllipse(picture, 25, 25, 45, 45, {0u, 0u});
    EXPECT_TRUE(isBlack(picture.pixelColor(29, 29)));
    // Entirely outside: nothing changes and nothing is reported changed.
    QImage untouched = picture.copy();
    // These coordinates lie far beyond the 30×30 picture.
    EXPECT_TRUE(form::paintEllipse(picture, 65526, 65526, 65546, 65546, {0u, 0u}).isEmpty());
    EXPECT_EQ(picture, untouched);
}

TEST(Ellipse, OutlineTakesThePenAndTheInsideTheBrush)
{
    QImage picture = filledPicture(30, 30, Qt::white);
    // Pixel (0, 10) is at the left extreme and has an outside neighbour, so it takes the pen. The
    // centre (10, 10) takes the brush, and the corner lies outside the ellipse.
    form::paintEllipse(picture, 0, 0, 20, 20, {form::rgb(255, 0, 0), form::rgb(0, 0, 255)});
    EXPECT_EQ(picture.pixelColor(0, 10), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
}

TEST(Ellipse, EmptyOrAbsurdRectanglesDrawNothing)
{
    QImage picture = filledPicture(10, 10, Qt::white);
    const QImage before = picture.copy();
    // A zero width (3 to 3) draws nothing. The second rectangle spans 4,000,000,000 per side,
    // which does not fit in an int.
    EXPECT_TRUE(form::paintEllipse(picture, 3, 3, 3, 9, {0u, 0u}).isEmpty());
    EXPECT_TRUE(form::paintEllipse(picture, -2000000000, -2000000000, 2000000000, 2000000000, {0u, 0u}).isEmpty());
    EXPECT_EQ(picture, before);
}

// The rule written out pixel by pixel: a pixel is painted when its centre
// lies in the inscribed ellipse, with the pen when one of its four
// neighbours does not. The painter fills spans instead; both must agree.
QImage paintedPixelByPixel(QImage picture, int x0, int y0, int x1, int y1, QColor pen, QColor brush)
{
    const auto inside = [&](long long px, long long py) {
        // long long keeps w²h² exact, since the fourth power of a side of 216 or more exceeds the
        // int range.
        const long long w = x1 - x0, h = y1 - y0;
        if (px < 0 || py < 0 || px >= w || py >= h)
            return false;
        // Doubling keeps the pixel-centre test in integers: the centre px + 0.5 minus w/2, times
        // 2, is 2px + 1 − w. For w = h = 20, pixel (0, 10) gives dx = −19, dy = 1, and 361·400 +
        // 400 = 144800 ≤ 160000, so it is inside. Pixel (0, 0) gives 288800, so it is outside.
        const long long dx = 2 * px + 1 - w, dy = 2 * py + 1 - h;
        return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
    };
    // The loops cover only pixels inside both the rectangle and the picture.
    for (int y = std::max(y0, 0); y < std::min(y1, picture.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, picture.width()); ++x) {
            const int px = x - x0, py = y - y0;
            if (!inside(px, py))
                continue;
            // Neighbours are tested in rectangle coordinates even beyond the picture, so clipping
            // never creates an outline; the pen goes only where the ellipse itself ends.
            const bool edge = !inside(px - 1, py) || !inside(px + 1, py) || !inside(px, py - 1) || !inside(px, py + 1);
            picture.setPixelColor(x, y, edge ? pen : brush);
        }
    }
    return picture;
}

TEST(Ellipse, SpansMatchThePixelByPixelRuleForManyShapes)
{
    // The fixed seed makes the shapes repeatable. Origins from −30 to 60 with sides of 1 to 70
    // leave many shapes partly outside the 64×48 picture.
    std::mt19937 random(20261212);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QColor pen(255, 0, 0);
    const QColor brush(0, 0, 255);
    for (int i = 0; i < 400; ++i) {
        const int x0 = pick(-30, 60), y0 = pick(-30, 60);
        const int x1 = x0 + pick(1, 70), y1 = y0 + pick(1, 70);
        const QImage blank = filledPicture(64, 48, Qt::white);
        QImage painted = blank.copy();
        form::paintEllipse(painted, x0, y0, x1, y1, {form::rgb(255, 0, 0), form::rgb(0, 0, 255)});
        ASSERT_EQ(painted, paintedPixelByPixel(blank, x0, y0, x1, y1, pen, brush))
            << "(" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << ")";
    }
}

} // namespace
