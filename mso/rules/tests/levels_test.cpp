// Level histogram, top and bottom, and the crossings of the visible trace.
#include "analogscale.h"
#include "levels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quelb::mso;

namespace {

// Columns of a trace holding `count` columns at each listed level (a flat
// column: minimum = maximum).
struct Trace {
    std::vector<uint32_t> minima, maxima;
    void add(uint32_t low, uint32_t high, int columns)
    {
        minima.insert(minima.end(), columns, low);
        maxima.insert(maxima.end(), columns, high);
    }
    TopAndBottom measure(int16_t offset = 0) const
    {
        LevelHistogram h{};
        FillLevelHistogram(minima, maxima, h);
        return MeasureTopAndBottom(h, offset);
    }
};

TEST(LevelHistogram, CountsColumnsThroughEachLevel)
{
    Trace t;
    t.add(10, 12, 2);
    t.add(NoSample, NoSample, 3);
    t.add(11, 11, 1);
    LevelHistogram h;
    h.fill(7);
    const TraceExtremes e = FillLevelHistogram(t.minima, t.maxima, h);
    EXPECT_EQ(h[9], 0);
    EXPECT_EQ(h[10], 2);
    EXPECT_EQ(h[11], 3);
    EXPECT_EQ(h[12], 2);
    EXPECT_EQ(h[13], 0);
    EXPECT_EQ(e.lowest, 10);
    EXPECT_EQ(e.highest, 12);

    // No column with samples: the start values of the search.
    Trace empty;
    empty.add(NoSample, NoSample, 5);
    const TraceExtremes none = FillLevelHistogram(empty.minima, empty.maxima, h);
    EXPECT_EQ(none.lowest, 255);
    EXPECT_EQ(none.highest, 0);
    EXPECT_EQ(CountToVolts(static_cast<uint8_t>(none.lowest)), 9.921875f);
}

TEST(TopAndBottom, Levels)
{
    struct Case {
        const char *what;
        std::vector<std::array<int, 3>> runs; // low, high, columns
        float top, bottom;
    } cases[] = {
        {"no data", {{int(NoSample), int(NoSample), 500}}, 0, 0},
        {"spread evenly", {{0, 255, 100}}, 0, 0},
        {"flat DC", {{150, 150, 300}}, 150, 0},
        {"square wave", {{64, 64, 300}, {192, 192, 200}}, 192, 64},
        {"lower plateau more frequent", {{64, 64, 200}, {192, 192, 300}}, 192, 64},
        {"second plateau only 5 bins away", {{100, 100, 300}, {105, 105, 200}}, 100, 0},
        {"6 bins away counts", {{100, 100, 300}, {106, 106, 200}}, 106, 100},
        {"rails never count", {{0, 0, 300}, {255, 255, 300}, {128, 128, 150}}, 128, 0},
    };
    for (const Case &c : cases) {
        Trace t;
        for (const auto &r : c.runs)
            t.add(uint32_t(r[0]), uint32_t(r[1]), r[2]);
        const TopAndBottom m = t.measure();
        EXPECT_FLOAT_EQ(m.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(m.bottom, c.bottom) << c.what;
    }
    // Square wave from -5 V to +5 V reads as such.
    Trace square;
    square.add(64, 64, 300);
    square.add(192, 192, 300);
    EXPECT_EQ(LevelToVolts(square.measure().top), 5.0f);
    EXPECT_EQ(LevelToVolts(square.measure().bottom), -5.0f);
}

TEST(TopAndBottom, CentroidsAndTies)
{
    // A plateau spread over two neighbouring bins lands between them.
    Trace t;
    t.add(100, 100, 300);
    t.add(101, 101, 100);
    EXPECT_FLOAT_EQ(t.measure().top, 100.25f);

    // Equal counts: the lower bin takes the first place; its neighbour within
    // 5 bins is skipped, so the second level is 0.
    Trace tie;
    tie.add(50, 50, 200);
    tie.add(53, 53, 200);
    EXPECT_FLOAT_EQ(tie.measure().top, 50);
    EXPECT_FLOAT_EQ(tie.measure().bottom, 0);

    // Bin 254 qualifies and its centroid leans towards the rail at 255.
    Trace rail;
    rail.add(254, 255, 200);
    EXPECT_FLOAT_EQ(rail.measure().top, 254.5f);

    // The offset shifts both levels and they stay within 0..255.
    Trace dc;
    dc.add(250, 250, 300);
    EXPECT_FLOAT_EQ(dc.measure(10).top, 255);
    EXPECT_FLOAT_EQ(dc.measure(10).bottom, 10);
}

TEST(Crossings, PeriodOfTwoLikeCrossings)
{
    // Low until column 50, high for 50 columns, low for 50, high again at 150.
    Trace t;
    t.add(60, 60, 50);
    t.add(200, 200, 50);
    t.add(60, 60, 50);
    t.add(200, 200, 60);
    const TraceExtremes e{60, 200};
    const Crossings c = FindCrossings(t.minima, e);
    ASSERT_TRUE(c.first && c.second);
    EXPECT_EQ(*c.first, 50);
    EXPECT_EQ(*c.second, 150);
    const auto period = CrossingPeriod(c, 10, 247);
    ASSERT_TRUE(period);
    EXPECT_DOUBLE_EQ(*period, 100 * 10 / 24e6);

    // Starting high: the first fall, then the next fall.
    Trace high;
    high.add(200, 200, 20);
    high.add(60, 60, 30);
    high.add(200, 200, 30);
    high.add(60, 60, 10);
    const Crossings h = FindCrossings(high.minima, e);
    EXPECT_EQ(h.first, 20);
    EXPECT_EQ(h.second, 80);

    // Only one edge, and an empty view: no period.
    Trace once;
    once.add(60, 60, 50);
    once.add(200, 200, 50);
    EXPECT_FALSE(CrossingPeriod(FindCrossings(once.minima, e), 10, 247));
    Trace none;
    none.add(NoSample, NoSample, 100);
    EXPECT_FALSE(FindCrossings(none.minima, TraceExtremes{}).first);
}

TEST(Crossings, RequireThreeColumnsBetweenCrossings)
{
    // A glitch right after the rise is not taken as the fall.
    Trace t;
    t.add(60, 60, 10);
    t.add(200, 200, 1);
    t.add(60, 60, 1);   // column 11: within 3 columns of the rise
    t.add(200, 200, 10);
    t.add(60, 60, 10);
    t.add(200, 200, 10);
    const Crossings c = FindCrossings(t.minima, TraceExtremes{60, 200});
    EXPECT_EQ(c.first, 10);
    EXPECT_EQ(c.second, 32);
}

} // namespace
