// The arithmetic of the Create Clock and Create Pulse dialogs.
#include "waveformtools.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace quelb::siggen;

namespace {

struct Segment {
    int64_t length;
    int level;
    bool operator==(const Segment &) const = default;
};

std::vector<Segment> clockRuns(double period, int msps, int64_t count, bool invert)
{
    std::vector<Segment> runs;
    int64_t next = 0;
    ClockWalk(period, SamplePeriodSeconds(msps), invert ? 1 : 0).walkTo(count, [&](int64_t first, int64_t last, int level) {
        EXPECT_EQ(first, next);
        next = last + 1;
        runs.push_back({last - first + 1, level});
    });
    EXPECT_EQ(next, count) << "every sample in a segment";
    return runs;
}

} // namespace

TEST(WaveformTools, ClockSegmentsFromTheEntry)
{
    // An empty entry: every sample a segment of its own, from low (high inverted).
    EXPECT_EQ(clockRuns(ClockPeriodSeconds(true, 0, 0), 1, 4, false),
              (std::vector<Segment>{{1, 0}, {1, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(clockRuns(ClockPeriodSeconds(true, 0, 0), 1, 2, true), (std::vector<Segment>{{1, 1}, {1, 0}}));
    // 1 kHz at 1 Msps: 500 samples each; the last segment is cut at the end.
    EXPECT_EQ(clockRuns(ClockPeriodSeconds(true, 1, 1), 1, 1300, false),
              (std::vector<Segment>{{500, 0}, {500, 1}, {300, 0}}));
    // 1 MHz at 24 Msps: 13, then 12 a half period; the same as a period of 1 us.
    const std::vector<Segment> mhz = clockRuns(ClockPeriodSeconds(true, 1, 2), 24, 24 * 1000, false);
    EXPECT_EQ(clockRuns(ClockPeriodSeconds(false, 1, 1), 24, 24 * 1000, false), mhz);
    ASSERT_GE(mhz.size(), 4u);
    EXPECT_EQ(mhz[0], (Segment{13, 0}));
    for (size_t i = 1; i + 1 < mhz.size(); ++i)
        ASSERT_EQ(mhz[i], (Segment{12, static_cast<int>(i % 2)})) << "segment " << i;
}

TEST(WaveformTools, PulseCoversTheRoundedPeriodsPlusOne)
{
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    const struct { int32_t start; double duration; int unit; int msps; int32_t end, next; } cases[] = {
        {100, 1, 1, 1, 101, 102},                 // 1 us at 1 Msps: two samples
        {0, 1, 3, 1, 1000000, 1000001},           // 1 s: 1000001 samples
        {10, 0, 0, 24, 10, 11},                   // no duration: one sample
        {0, 62.5, 0, 24, 2, 3},                   // 1.5 periods: the half to the even integer
        {5, 1e12, 3, 24, top, top},               // far past the 32-bit range
    };
    for (const auto &c : cases) {
        const PulseSamples p = PulseAt(c.start, c.duration, c.unit, c.msps);
        EXPECT_EQ(p.start, c.start);
        EXPECT_EQ(p.end, c.end) << c.duration;
        EXPECT_EQ(p.next, c.next) << c.duration;
    }
}

TEST(WaveformTools, ModeConversionsPickTheUnit)
{
    const struct { bool toPeriod; double value; int unit; double shown; int shownUnit; } cases[] = {
        {true, 1000, 0, 1, 2},    // 1000 Hz -> 1 ms
        {false, 1, 2, 1, 1},      // 1 ms -> 1 kHz
        {true, 1, 2, 1, 1},       // 1 MHz -> 1 us
        {true, 0.5, 0, 2, 3},     // 0.5 Hz -> 2 s
        {true, 0, 0, 0, 0},       // nothing typed: 0 ns
        {false, 10, 0, 100, 2},   // 10 ns -> 100 MHz
        {false, 4, 3, 0.25, 0},   // 4 s -> 0.25 Hz
        {false, 5, NoUnit, 0, 0}, // no unit selected: 0 Hz
    };
    for (const auto &c : cases) {
        const EntryInUnit e = c.toPeriod ? FrequencyToPeriod(c.value, c.unit) : PeriodToFrequency(c.value, c.unit);
        EXPECT_DOUBLE_EQ(e.value, c.shown) << c.value;
        EXPECT_EQ(e.unit, c.shownUnit) << c.value;
    }
}
