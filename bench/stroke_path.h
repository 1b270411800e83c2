// The pointer's path through a scribble, shared by the benchmarks and the
// real-stroke measurement so both fill the picture the same way: zig-zag rows
// across the area, each row wandering up and down, a few pixels a step as a
// mouse reports them, and a short run down the side from one row to the next.
// A row's band of discs leaves a wavy strip of the cover to the next row, so
// every pixel row of the picture crosses black and cover many times. Once the
// rows reach the bottom, the next sweep starts again at the top, its rows
// shifted so that they fall between the earlier ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace bench {

struct PathPoint {
    int x;
    int y;
};

class StrokePath {
public:
    // Rows `rowSpacing` apart inside [left, right] x [top, bottom]; `seed`
    // fixes every step, so a path is the same on every run and machine (the
    // engine's output is standardised; no distribution is used).
    StrokePath(int left, int top, int right, int bottom, std::uint32_t seed, int rowSpacing = 48)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom), m_spacing(rowSpacing), m_random(seed)
        , m_x(left), m_y(top), m_rowCentre(top)
    {
    }

    PathPoint next()
    {
        const int step = 2 + int(m_random() % 3);
        m_wobble = std::clamp(m_wobble + int(m_random() % 5) - 2, -maxWobble, maxWobble);
        const int targetY = std::clamp(m_rowCentre + m_wobble, m_top, m_bottom);
        if (std::abs(targetY - m_y) > step) {
            // Still on the way down the side to the row.
            m_y += targetY > m_y ? step : -step;
            return {m_x, m_y};
        }
        m_y = targetY;
        m_x += m_direction * step;
        if (m_x >= m_right || m_x <= m_left) {
            m_x = std::clamp(m_x, m_left, m_right);
            m_direction = -m_direction;
            nextRow();
        }
        return {m_x, m_y};
    }

    std::vector<PathPoint> take(int count)
    {
        std::vector<PathPoint> points;
        points.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            points.push_back(next());
        return points;
    }

private:
    static constexpr int maxWobble = 9;

    void nextRow()
    {
        m_rowCentre += m_spacing;
        if (m_rowCentre <= m_bottom)
            return;
        ++m_sweep;
        // 5/8 of a row apart from one sweep to the next: 0, 30, 12, 42, ...
        // of 48, so a few sweeps close the strips without retracing a row.
        m_rowCentre = m_top + m_sweep * m_spacing * 5 / 8 % m_spacing;
    }

    int m_left, m_top, m_right, m_bottom;
    int m_spacing;
    std::mt19937 m_random;
    int m_x, m_y;
    int m_rowCentre;
    int m_direction = 1;
    int m_wobble = 0;
    int m_sweep = 0;
};

// The path over the program's 354 x 692 picture: clear of the replay button
// and the credit line along the top, discs kept inside the picture.
inline StrokePath pictureStrokePath(std::uint32_t seed = 1729)
{
    return StrokePath(14, 44, 340, 678, seed);
}

} // namespace bench
