/*
 * Builds a histogram of the counts the visible trace passes through, then reads two levels and two
 * like crossings from it. FillLevelHistogram comes first: its histogram feeds MeasureTopAndBottom
 * and its extremes set the middle level for FindCrossings, whose columns CrossingPeriod turns into
 * seconds.
 */
#include "levels.h"

#include "analogscale.h"
#include "numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quelb::mso {

TraceExtremes FillLevelHistogram(std::span<const uint32_t> minima, std::span<const uint32_t> maxima,
                                 LevelHistogram &histogram)
{
    std::fill(histogram.begin(), histogram.begin() + 256, 0);
    TraceExtremes extremes;
    const size_t columns = std::min(minima.size(), maxima.size());
    for (size_t k = 0; k < columns; ++k) {
        // Columns without samples add nothing and leave the extremes unchanged; the maximum is
        // limited to 255 so every index stays inside the bins.
        if (minima[k] >= NoSample)
            continue;
        const int low = static_cast<int>(minima[k]);
        const int high = static_cast<int>(std::min<uint32_t>(maxima[k], 255));
        for (int level = low; level <= high; ++level)
            ++histogram[static_cast<size_t>(level)];
        extremes.lowest = std::min(extremes.lowest, low);
        extremes.highest = std::max(extremes.highest, high);
    }
    return extremes;
}

namespace {

struct Place {
    // -1 marks an empty place on the board; with count 0, any bin over the threshold displaces it.
    int bin = -1;
    int32_t count = 0;
};

double centroid(const LevelHistogram &h, int b)
{
    const double below = h[static_cast<size_t>(b - 1)], at = h[static_cast<size_t>(b)],
                 above = h[static_cast<size_t>(b + 1)];
    // Callers pass bins 1..254 with over 100 columns, so both neighbours exist and the sum is not
    // zero. Example: 0, 200 and 100 columns at 99, 100 and 101 give 100.33.
    return ((b - 1) * below + b * at + (b + 1) * above) / (below + at + above);
}

float placed(double level, int16_t offset)
{
    return std::clamp(static_cast<float>(level + offset), 0.0f, 255.0f);
}

} // namespace

TopAndBottom MeasureTopAndBottom(const LevelHistogram &histogram, int16_t levelOffset)
{
    std::array<Place, 4> board{};
    for (int b = 1; b <= 254; ++b) {
        const int32_t h = histogram[static_cast<size_t>(b)];
        if (h <= 100)
            continue;
        // The board keeps the four busiest bins, busiest first; only a strictly larger count gets
        // ahead, so among equal counts the lower bin stays first.
        const auto at = std::find_if(board.begin(), board.end(), [h](const Place &p) { return p.count < h; });
        if (at == board.end())
            continue;
        std::move_backward(at, board.end() - 1, board.end());
        *at = {b, h};
    }
    const int b1 = board[0].bin;
    const double first = b1 >= 0 ? centroid(histogram, b1) : 0;
    double second = 0;
    for (size_t k = 1; k < board.size(); ++k) {
        // Only the three runners-up are tried: if each lies within 5 bins of the first, or an
        // empty place comes first, the second level stays 0.
        if (std::abs(b1 - board[k].bin) > 5) {
            if (board[k].bin >= 0)
                second = centroid(histogram, board[k].bin);
            break;
        }
    }
    const float one = placed(first, levelOffset), two = placed(second, levelOffset);
    return one > two ? TopAndBottom{one, two} : TopAndBottom{two, one};
}

Crossings FindCrossings(std::span<const uint32_t> minima, const TraceExtremes &extremes)
{
    Crossings found;
    const int w = static_cast<int>(minima.size());
    if (w < 2)
        return found;
    // Example: extremes 10 and 200 put the middle at 105; a minimum equal to it is neither above
    // nor below.
    const double mid = std::nearbyint(extremes.highest / 2.0 + extremes.lowest / 2.0);
    auto above = [&](int k) { return minima[static_cast<size_t>(k)] > mid; };
    auto below = [&](int k) { return minima[static_cast<size_t>(k)] < mid; };
    auto search = [&](int from, auto &&test) -> std::optional<int> {
        for (int k = std::max(from, 0); k < w; ++k)
            if (test(k))
                return k;
        return std::nullopt;
    };
    const bool startsLow = below(1);
    const auto rise = [&](int k) { return startsLow ? above(k) : below(k); };
    const auto fall = [&](int k) { return startsLow ? below(k) : above(k); };
    found.first = search(2, rise);
    if (!found.first)
        return found;
    // Each search starts three columns past the previous hit.
    const std::optional<int> back = search(*found.first + 3, fall);
    if (back)
        found.second = search(*back + 3, rise);
    return found;
}

std::optional<double> CrossingPeriod(const Crossings &crossings, float samplesPerPixel, uint8_t rateCode)
{
    const double rate = numtext::samplesPerSecond(rateCode);
    if (!crossings.first || !crossings.second || rate == 0)
        return std::nullopt;
    // Example: crossings at columns 10 and 110, one sample per column, 1,000,000 samples per
    // second: 100 µs.
    return (*crossings.second - *crossings.first) * static_cast<double>(samplesPerPixel) / rate;
}

} // namespace quelb::mso
