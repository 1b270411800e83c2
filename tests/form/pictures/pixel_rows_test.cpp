/*
 * Checks the row converters between 24-bit BGR bytes and 32-bit picture pixels, and the
 * whole-picture conversion to BGR rows, in both directions. Each row buffer carries one guard
 * element past its end, so a converter that writes too far changes the guard.
 */
#include "pictures/bmp_codec.h"
#include "pictures/pixel_rows.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Every width from none to two whole blocks of sixteen pixels and every
// tail after them, with random colours: a BMP row and a picture row say the
// same pixels both ways.
TEST(PixelRows, BmpAndPictureRowsConvertExactlyBothWays)
{
    std::mt19937 random(20261213);
    for (int width = 0; width <= 50; ++width) {
        // The last byte, 0xAB, is never randomised; it stays as the guard byte after the row of
        // width pixels.
        std::vector<std::uint8_t> bgr(std::size_t(width) * 3 + 1, 0xAB);
        for (std::size_t i = 0; i + 1 < bgr.size(); ++i)
            bgr[i] = std::uint8_t(random());
        std::vector<std::uint32_t> picture(std::size_t(width) + 1, 0x12345678u);
        form::bgrToPictureRow(bgr.data(), picture.data(), width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = bgr.data() + 3 * x;
            // The BGR bytes run blue, green, red, so p[2] is red and p[0] is blue.
            EXPECT_EQ(picture[std::size_t(x)], qRgb(p[2], p[1], p[0])) << width << " pixel " << x;
        }
        EXPECT_EQ(picture.back(), 0x12345678u) << "written past the row of " << width;

        std::vector<std::uint8_t> back(bgr.size(), 0xCD);
        form::pictureToBgrRow(picture.data(), back.data(), width);
        // The round trip must give back every pixel byte; the guard byte is left out here and
        // checked on its own below.
        EXPECT_TRUE(std::equal(back.begin(), back.end() - 1, bgr.begin())) << width;
        EXPECT_EQ(back.back(), 0xCD) << "written past the row of " << width;
    }
}

TEST(PixelRows, BgrRowsOfAPictureHoldItsPixels)
{
    QImage picture = testing_support::filledPicture(7, 3, QColor(1, 2, 3));
    picture.setPixelColor(6, 2, QColor(250, 128, 4));
    const QImage rows = form::bgrRowsOf(picture);
    ASSERT_EQ(rows.format(), form::bgrRowsFormat);
    EXPECT_EQ(rows.convertToFormat(form::pictureFormat), picture);
    EXPECT_EQ(form::toImage(form::BitmapView::of(rows)), picture);
    // Both a null picture and one in another format, here ARGB32, give a null image.
    EXPECT_TRUE(form::bgrRowsOf(QImage()).isNull());
    EXPECT_TRUE(form::bgrRowsOf(picture.convertToFormat(QImage::Format_ARGB32)).isNull());
}

} // namespace
