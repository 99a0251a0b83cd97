#include "drawntext.h"

#include <cmath>

namespace quelb::toolkit {

namespace {

// How far `pixel` lies from the background towards the ink (0 to 1), or -1
// when it is off the line between them.
double InkShare(const QColor &pixel, const QColor &ink, const QColor &background)
{
    const double towards[3] = {double(ink.red() - background.red()), double(ink.green() - background.green()),
                               double(ink.blue() - background.blue())};
    const double seen[3] = {double(pixel.red() - background.red()), double(pixel.green() - background.green()),
                            double(pixel.blue() - background.blue())};
    const double length2 = towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2];
    if (length2 == 0)
        return -1;
    const double share = (seen[0] * towards[0] + seen[1] * towards[1] + seen[2] * towards[2]) / length2;
    double off2 = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = seen[c] - share * towards[c];
        off2 += d * d;
    }
    // Rounding and subpixel smoothing stray a little off the line.
    constexpr double tolerance = 40;
    return std::sqrt(off2) <= tolerance ? share : -1;
}

} // namespace

bool HasInk(const QImage &image, const QRect &region, const QColor &ink, const QColor &background)
{
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (InkShare(image.pixelColor(x, y), ink, background) >= 1.0 / 3)
                return true;
    return false;
}

} // namespace quelb::toolkit
