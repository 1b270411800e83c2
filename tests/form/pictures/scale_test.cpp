/*
 * Checks stretchPicture on small pictures whose expected colours can be worked out by hand. It
 * covers the same size, shrinking, growing and nearest sampling, plus inputs that give no picture.
 * The default mode is averaging by area, so a result pixel that straddles two source pixels is
 * their mean weighted by coverage.
 */
#include "pictures/scale.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

namespace {

using testing_support::filledPicture;

TEST(Stretch, SameSizeIsTheSamePicture)
{
    QImage picture = filledPicture(5, 4, QColor(10, 20, 30));
    picture.setPixelColor(4, 3, QColor(200, 0, 100));
    EXPECT_EQ(form::stretchPicture(picture, picture.size()), picture);
}

// Every pixel of the result is the mean of the source area it covers.
TEST(Stretch, ShrinkingAveragesTheCoveredArea)
{
    QImage picture = filledPicture(4, 2, Qt::black);
    picture.setPixelColor(0, 0, QColor(200, 100, 40));
    picture.setPixelColor(3, 1, QColor(255, 255, 255));
    // Each result pixel covers a 2x2 block of the source. The left block holds (200, 100, 40) and
    // three black pixels, which gives (50, 25, 10).
    const QImage half = form::stretchPicture(picture, {2, 1});
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixelColor(0, 0), QColor(50, 25, 10));
    EXPECT_EQ(half.pixelColor(1, 0), QColor(64, 64, 64)); // 255 / 4, rounded

    // Three columns into two: the middle one is split between both halves.
    QImage three = filledPicture(3, 1, Qt::black);
    three.setPixelColor(1, 0, QColor(90, 90, 90));
    const QImage two = form::stretchPicture(three, {2, 1});
    // Each result column covers 1.5 source columns. The left one covers black column 0 and half of
    // column 1, so 90 × 0.5 / 1.5 = 30. The right one is its mirror.
    EXPECT_EQ(two.pixelColor(0, 0), QColor(30, 30, 30));
    EXPECT_EQ(two.pixelColor(1, 0), QColor(30, 30, 30));
}

TEST(Stretch, GrowingRepeatsAndBlendsAtTheSeams)
{
    QImage picture = filledPicture(2, 1, Qt::black);
    picture.setPixelColor(1, 0, QColor(90, 60, 30));
    // In source units, result column x covers [0.4x, 0.4x + 0.4]. Column 2 covers [0.8, 1.2], half
    // black and half colour, while each source row fills two result rows.
    const QImage grown = form::stretchPicture(picture, {5, 2});
    ASSERT_EQ(grown.size(), QSize(5, 2));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(grown.pixelColor(0, y), QColor(Qt::black));
        EXPECT_EQ(grown.pixelColor(1, y), QColor(Qt::black));
        EXPECT_EQ(grown.pixelColor(2, y), QColor(45, 30, 15)); // half of each
        EXPECT_EQ(grown.pixelColor(3, y), QColor(90, 60, 30));
        EXPECT_EQ(grown.pixelColor(4, y), QColor(90, 60, 30));
    }
}

TEST(Stretch, NearestTakesThePixelUnderEachCentre)
{
    QImage picture = filledPicture(3, 1, Qt::black);
    picture.setPixelColor(1, 0, QColor(90, 60, 30));
    picture.setPixelColor(2, 0, QColor(1, 2, 3));
    // The centre of result column x lies at (x + 0.5) × 3 / 7 in the source. That gives columns 0,
    // 0, 1, 1, 1, 2, 2; column 3 lands exactly on 1.5, which falls in source column 1.
    const QImage grown = form::stretchPicture(picture, {7, 1}, form::Stretch::Nearest);
    const QColor expected[] = {Qt::black, Qt::black, QColor(90, 60, 30), QColor(90, 60, 30), QColor(90, 60, 30),
                               QColor(1, 2, 3), QColor(1, 2, 3)};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(grown.pixelColor(x, 0), expected[x]) << x;
    // The only centre lies at 0.5 × 3 = 1.5, which falls in the middle source column.
    const QImage shrunk = form::stretchPicture(picture, {1, 1}, form::Stretch::Nearest);
    EXPECT_EQ(shrunk.pixelColor(0, 0), QColor(90, 60, 30));
}

TEST(Stretch, UnusableInputGivesNoPicture)
{
    // A null source, a target with a zero side and a source in RGB888 each give a null image.
    EXPECT_TRUE(form::stretchPicture(QImage(), {3, 3}).isNull());
    EXPECT_TRUE(form::stretchPicture(filledPicture(3, 3, Qt::red), {0, 3}).isNull());
    EXPECT_TRUE(form::stretchPicture(filledPicture(3, 3, Qt::red).convertToFormat(QImage::Format_RGB888), {2, 2})
                    .isNull());
}

} // namespace
