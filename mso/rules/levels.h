#pragma once
// Measurements on the visible analog trace, from the per-column minima and
// maxima the library computes (256 = no sample in the column): the level
// histogram with the extreme counts, the dominant top and bottom levels, and
// the period between two like crossings of the middle level.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace quelb::mso {

constexpr uint32_t NoSample = 256;

// In how many columns the trace passes through each count (entry 256 unused).
using LevelHistogram = std::array<int32_t, 257>;

struct TraceExtremes {
    int lowest = 255;   // start values of the search, kept when no column holds samples
    int highest = 0;
};

// Clears entries 0..255 and counts every column with samples from its
// minimum to its maximum.
TraceExtremes FillLevelHistogram(std::span<const uint32_t> minima, std::span<const uint32_t> maxima,
                                 LevelHistogram &histogram);

// The two dominant levels (counts, with a fraction) of the histogram: the most
// frequent bin of 1..254 seen in more than 100 columns, and the next one more
// than 5 bins away from it, each refined to the weighted mean of its bin and
// its neighbours; 0 where there is none. The offset is added and each level
// limited to 0..255.
struct TopAndBottom {
    float top;
    float bottom;
};
TopAndBottom MeasureTopAndBottom(const LevelHistogram &histogram, int16_t levelOffset);

// Columns of two like crossings of the middle level, searched from column 1
// (a column without samples counts as above the middle).
struct Crossings {
    std::optional<int> first;
    std::optional<int> second;
};
Crossings FindCrossings(std::span<const uint32_t> minima, const TraceExtremes &extremes);

// Seconds between the crossings at the zoom and rate; none without both
// crossings or at an unknown rate.
std::optional<double> CrossingPeriod(const Crossings &crossings, float samplesPerPixel, uint8_t rateCode);

} // namespace quelb::mso
