/*
 * Tests the library's screen-scaling, trigger-search and edge-count calls on buffers made through
 * MakeBuffer and MakeBufferScope, with the valid length and trigger fields read from the library's
 * global state. The Scaling fixture records every buffer it makes, deletes them in TearDown and
 * resets the trigger fields. The first group checks hand-worked cases; the second compares each
 * call with a literal transcription (literalScale, literalScaleNew, literalScaleScope,
 * literalSearch and a per-sample edge count) over random data from randomRuns. Logic columns hold
 * 0 or 1 for a steady level and 2 for a change or no sample; analog columns hold a minimum and
 * maximum, with 256 meaning no sample.
 */
#include "buffers.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using quelb::state;

// Column arrays of all eight signals, pre-filled with a value no call writes.
struct LogicColumns {
    // The value 9 is outside 0..2, so any column a call skips shows up.
    explicit LogicColumns(size_t columns)
    {
        for (auto &s : signal)
            s.assign(columns, 9);
    }
    std::array<std::vector<uint8_t>, 8> signal;
    uint8_t *at(size_t k) { return signal[k].data(); }
};

// spc groups that many samples into each column and cps spreads each sample over that many
// columns; normally exactly one of them is nonzero.
void scale(const uint8_t *samples, LogicColumns &out, int32_t start, uint32_t columns, uint32_t spc, uint32_t cps)
{
    ScaleDataToScreen(samples, out.at(0), out.at(1), out.at(2), out.at(3), out.at(4), out.at(5), out.at(6),
                      out.at(7), start, columns, spc, cps);
}

// z1024 is samples per column scaled by 1024, so 2048 reads two samples per column and 512 half a
// sample.
void scaleNew(const uint8_t *samples, LogicColumns &out, int32_t start, uint32_t columns, uint32_t z1024)
{
    ScaleDataToScreenNew(samples, out.at(0), out.at(1), out.at(2), out.at(3), out.at(4), out.at(5), out.at(6),
                         out.at(7), start, columns, z1024);
}

std::array<int32_t, 8> countEdges()
{
    std::array<int32_t, 8> c{};
    // CountEdgesInBuffer returns 0 on success; the counts come back through the eight out
    // pointers.
    EXPECT_EQ(CountEdgesInBuffer(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0);
    return c;
}

class Scaling : public ::testing::Test {
protected:
    // A current logic buffer of `samples` samples (a multiple of 65536), all 0.
    uint8_t *logicBuffer(uint32_t samples)
    {
        uint8_t *p = MakeBuffer(samples);
        made.push_back(p);
        std::fill_n(p, samples, 0);
        return p;
    }
    uint8_t *scopeBuffer(uint32_t samples)
    {
        // A logic buffer of the same size is made before the scope buffer, and both are kept in
        // made so that TearDown deletes them.
        made.push_back(MakeBuffer(samples));
        uint8_t *p = MakeBufferScope(samples);
        made.push_back(p);
        return p;
    }
    void TearDown() override
    {
        for (uint8_t *p : made)
            DeleteBuffer(p);
        // The trigger fields are global and two tests set them, so they are put back to 0 for the
        // tests that follow.
        state().capture.triggerPosition = 0;
        state().capture.analogTriggerLevel = 0;
    }
    std::vector<uint8_t *> made;
};

// ---- Documented cases ------------------------------------------------------

TEST_F(Scaling, ZoomedOutFrameLeavesLeadingAndTrailingColumnsEmpty)
{
    uint8_t *buf = logicBuffer(65536);
    buf[0] = 0x00;
    buf[1] = buf[2] = buf[3] = 0x01;
    for (size_t i = 10; i < 20; ++i)
        buf[i] = 0x80;

    // With 100 valid samples and 10 per column, the 510-sample span reaches past the end, so only
    // (100 - 0) / 10 - 2 = 8 columns are computed and the rest stay 2.
    state().buffers.actualLength = 100;
    LogicColumns a(50);
    scale(buf, a, 0, 50, 10, 0);
    for (size_t j = 0; j < 50; ++j)
        EXPECT_EQ(a.signal[6][j], j < 8 ? 0 : 2) << j;
    // Column 1 covers samples 10..19, all 0x80, so signal 7 is steady high.
    EXPECT_EQ(a.signal[7][1], 1);

    LogicColumns b(50);
    // A start of -20 gives 20 / 10 = 2 leading empty columns, and computing stops at (100 + 20) /
    // 10 - 2 = 10.
    scale(buf, b, -20, 50, 10, 0);
    EXPECT_EQ(b.signal[6][0], 2);
    EXPECT_EQ(b.signal[6][1], 2);
    EXPECT_EQ(b.signal[0][2], 2); // samples 0..9: bit 0 changes
    EXPECT_EQ(b.signal[6][2], 0);
    EXPECT_EQ(b.signal[7][3], 1); // samples 10..19

    // With the whole buffer valid the 10-sample span fits, so all four columns are computed:
    // column 0 reads 0x00 and 0x01, column 1 reads 0x01 twice.
    state().buffers.actualLength = 65536;
    LogicColumns c(4);
    scale(buf, c, 0, 4, 2, 0);
    EXPECT_EQ(c.signal[0][0], 2);
    EXPECT_EQ(c.signal[0][1], 1);
    for (size_t k = 1; k < 8; ++k) {
        EXPECT_EQ(c.signal[k][0], 0);
        EXPECT_EQ(c.signal[k][1], 0);
    }
}

TEST_F(Scaling, ZoomedInEachSampleFillsItsColumns)
{
    uint8_t *buf = logicBuffer(65536);
    buf[0] = 0x01;
    buf[1] = 0x02;
    LogicColumns c(10);
    // Four columns per sample: sample 0 fills columns 0..3, sample 1 columns 4..7 and the zero
    // sample 2 columns 8..9.
    scale(buf, c, 0, 10, 0, 4);
    const uint8_t signal0[10] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    const uint8_t signal1[10] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0};
    EXPECT_TRUE(std::equal(signal0, signal0 + 10, c.signal[0].begin()));
    EXPECT_TRUE(std::equal(signal1, signal1 + 10, c.signal[1].begin()));
}

// Views that hold no sample, and zoom arguments the programs never pass: every
// column of every array gets the no-sample value, and nothing beyond the
// arrays or the buffer is touched (the sanitizer build checks the latter).
TEST_F(Scaling, ViewsWithoutSamplesGiveNoSampleColumnsOnly)
{
    uint8_t *buf = logicBuffer(65536);
    struct Case {
        uint32_t valid;
        int32_t start;
        uint32_t spc, cps, z1024;
    } cases[] = {
        {0, 0, 10, 0, 1024},          // no valid samples
        {100, 100, 10, 0, 1024},      // start at the end
        {100, 5000, 0, 3, 1024},      // start beyond the end
        {100, -100000, 10, 0, 1024},  // more lead columns than the width
        {100, 0, 0, 0, 0},            // no zoom
        {100, 0, 3, 2, 0},            // both zooms
        {1000, 0, 3000000, 0, 3072000000u}, // the span passes 2^32
        {100, -2147483647 - 1, 0, 4000000000u, 4000000000u},
    };
    for (const Case &c : cases) {
        state().buffers.actualLength = c.valid;
        LogicColumns a(2000), b(2000);
        scale(buf, a, c.start, 2000, c.spc, c.cps);
        scaleNew(buf, b, c.start, 2000, c.z1024);
        std::vector<uint32_t> lo(2000, 9), hi(2000, 9);
        // The analog form runs on the logic buffer here; only its no-sample result matters.
        ScaleScopeDataToScreenNew(buf, lo.data(), hi.data(), c.start, 2000, c.z1024);
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_TRUE(std::all_of(a.signal[k].begin(), a.signal[k].end(), [](uint8_t v) { return v == 2; }))
                << c.valid << " " << c.start;
            EXPECT_TRUE(std::all_of(b.signal[k].begin(), b.signal[k].end(), [](uint8_t v) { return v == 2; }))
                << c.valid << " " << c.start;
        }
        // For analog columns 256 marks no sample, one above any byte value.
        EXPECT_TRUE(std::all_of(lo.begin(), lo.end(), [](uint32_t v) { return v == 256; })) << c.start;
        EXPECT_TRUE(std::all_of(hi.begin(), hi.end(), [](uint32_t v) { return v == 256; })) << c.start;
    }
}

TEST(CreateVectors, CountsEachChangeIntoTheRunItEnds)
{
    struct Case {
        std::vector<uint8_t> columns;
        std::vector<uint32_t> runs;
    } cases[] = {
        {{0, 0, 0, 1, 1}, {4, 4097, 0}},
        {{1, 1, 1}, {4099, 0}},
        {{2, 0, 1}, {8194, 1, 4096, 0}},
        {{1, 1, 0}, {4099, 0, 0}}, // a last low run of one column ends the list early
        {{}, {0}},
    };
    for (const Case &c : cases) {
        // Two spare words beyond the input, all 77, show whether anything is written past the
        // expected terminating 0.
        std::vector<uint32_t> out(c.columns.size() + 2, 77);
        CreateVectors(c.columns.data(), out.data(), static_cast<uint32_t>(c.columns.size()));
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + static_cast<long>(c.runs.size())), c.runs);
        EXPECT_EQ(out[c.runs.size()], 77u); // nothing written past the terminator
    }
}

TEST_F(Scaling, AnalogColumnsHoldMinimumAndMaximum)
{
    uint8_t *analog = scopeBuffer(65536);
    for (size_t i = 0; i < 65536; ++i)
        analog[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint32_t> lo(6), hi(6);
    // Two samples per column: windows of three from trunc(h - 0.5).
    ScaleScopeDataToScreenNew(analog, lo.data(), hi.data(), 10, 6, 2048);
    EXPECT_EQ(lo, (std::vector<uint32_t>{9, 11, 13, 15, 17, 19}));
    EXPECT_EQ(hi, (std::vector<uint32_t>{11, 13, 15, 17, 19, 21}));
    // Half a sample per column: every sample fills two columns.
    ScaleScopeDataToScreenNew(analog, lo.data(), hi.data(), 10, 6, 512);
    EXPECT_EQ(lo, (std::vector<uint32_t>{10, 10, 11, 11, 12, 12}));
    EXPECT_EQ(hi, lo);
}

TEST_F(Scaling, AnalogTraceIsAlignedOnTheTriggerCrossing)
{
    uint8_t *analog = scopeBuffer(65536);
    for (size_t i = 0; i < 65536; ++i)
        analog[i] = static_cast<uint8_t>(i * 37 % 256);
    analog[1000] = 100;
    analog[1001] = 150;
    state().capture.triggerPosition = 1000;
    // The pair at 1000 and 1001 crosses level 128 at (128 - 100) / 50 = 0.56 of a sample; at half
    // a sample per column (1750 of 3500) that is -0.56 / 0.5 = -1.12 columns, truncated to a shift
    // of -1.
    state().capture.analogTriggerLevel = 128;

    std::vector<uint32_t> lo(40), hi(40), plainLo(40), plainHi(40);
    ScaleScopeDataToScreenNew(analog, plainLo.data(), plainHi.data(), 990, 40, 512);
    int32_t shift = 7;
    // shift starts at 7 so the test sees it overwritten.
    ScaleScopeDataToScreenVeryNew(analog, lo.data(), hi.data(), 990, 40, 1750, &shift, 0);
    EXPECT_EQ(shift, -1); // e = -1.12
    // A shift of -1 moves the trace one column left: column j shows plain column j + 1, and the
    // last column, with nothing to its right, keeps its plain value.
    for (size_t j = 0; j < 39; ++j) {
        EXPECT_EQ(lo[j], plainLo[j + 1]) << j;
        EXPECT_EQ(hi[j], plainHi[j + 1]) << j;
    }
    EXPECT_EQ(lo[39], plainLo[39]);

    // Pairs that leave the buffer are passed over: at the last sample the
    // first pair that fits is offset -1, e = -(-1 + 0.4) / 0.5 = 1.2.
    analog[65534] = 120;
    analog[65535] = 140;
    state().capture.triggerPosition = 65535;
    ScaleScopeDataToScreenNew(analog, plainLo.data(), plainHi.data(), 65500, 40, 512);
    ScaleScopeDataToScreenVeryNew(analog, lo.data(), hi.data(), 65500, 40, 1750, &shift, 0);
    // With a shift of 1 the trace moves one column right: from column 2 on, column j shows plain
    // column j - 1, and columns 0 and 1 keep their plain values.
    EXPECT_EQ(shift, 1);
    EXPECT_EQ(lo[0], plainLo[0]);
    EXPECT_EQ(lo[1], plainLo[1]);
    for (size_t j = 2; j < 40; ++j)
        EXPECT_EQ(lo[j], plainLo[j - 1]) << j;
}

TEST_F(Scaling, SearchFindsStepSequencesForwardAndBackward)
{
    uint8_t *buf = logicBuffer(65536);
    // Signal 0 is high only at samples 10 and 20, and a match returns the index after the matching
    // sample.
    buf[10] = 0x01;
    buf[20] = 0x03;
    const uint8_t bit0[2] = {0x01, 0x01};
    struct Case {
        uint32_t position, forward;
        int32_t result;
    } cases[] = {
        {0, 1, 11},  {11, 1, 21},  {21, 1, -1},  {25, 0, 21}, {21, 0, 11}, {11, 0, -1},
        {0, 0, -1},  {0xFFFFFFFFu, 1, -1}, // a forward search from -1 finds nothing
        {0xFFFFFFFFu, 0, 21},              // a backward one ends at the buffer's end
        {70000, 0, 21},
    };
    // Backward searches rescan from sample 0 and return the end of the last match lying before
    // position - 1: from 25 that is 21, from 21 it is 11, from 11 nothing; a forward search from
    // 0xFFFFFFFF skips every step, so the position itself comes back, cast to int32_t as -1.
    for (const Case &c : cases)
        EXPECT_EQ(SearchForTrigger(bit0, 1, c.position, c.forward), c.result) << c.position << " " << c.forward;

    // The first step matches only at the last sample: the rest are skipped.
    buf[65535] = 0x80;
    const uint8_t steps[6] = {0x80, 0x80, 0x01, 0x00, 0x02, 0x02};
    // Step 1 matches at 65535, leaving the position at 65536; the later steps are not searched
    // there, so 65536 is returned.
    EXPECT_EQ(SearchForTrigger(steps, 3, 0, 1), 65536);
    EXPECT_EQ(SearchForTrigger(steps, 0xFFFFFFFFu, 0, 1), -1);
}

TEST_F(Scaling, EdgeCountsCoverTheWholeBuffer)
{
    uint8_t *buf = logicBuffer(65536);
    // Odd samples are 0xFF and even ones 0x00, so every signal changes at each of the 65535 sample
    // boundaries.
    for (size_t i = 1; i < 65536; i += 2)
        buf[i] = 0xFF;
    const auto counts = countEdges();
    for (int32_t c : counts)
        EXPECT_EQ(c, 65535);
    // Counting covers the buffer's whole capacity, so shrinking the valid length leaves the result
    // unchanged.
    state().buffers.actualLength = 3; // valid length plays no part
    EXPECT_EQ(countEdges(), counts);
}

// ---- Fast paths against literal transcriptions of the algorithms -----------

// Samples whose signals hold their level for random stretches, with a few
// one-sample glitches, so columns of every kind (low, high, changing) occur at
// every zoom and a glitch anywhere in a column must show.
std::vector<uint8_t> randomRuns(std::mt19937 &rng, size_t n)
{
    std::vector<uint8_t> s(n);
    // Gaps are geometric with p = 0.002, about 500 samples on average, and each change flips one
    // randomly chosen signal.
    std::uniform_int_distribution<int> bit(0, 7);
    std::geometric_distribution<int> gap(0.002);
    uint8_t level = 0;
    size_t nextChange = 0;
    for (size_t i = 0; i < n; ++i) {
        // After one pass nextChange lies beyond i, so each boundary reached makes exactly one
        // change.
        while (i >= nextChange) {
            level ^= static_cast<uint8_t>(1u << bit(rng));
            nextChange = i + static_cast<size_t>(gap(rng)) + 1;
        }
        s[i] = level;
    }
    // n / 256 glitches, each flipping one random bit at a random position, are added after the
    // runs are built.
    for (size_t g = 0; g < n / 256; ++g)
        s[rng() % n] ^= static_cast<uint8_t>(1u << bit(rng));
    return s;
}

uint8_t levelOf(uint8_t andAll, uint8_t orAll, int k)
{
    // A bit that differs between the AND and the OR of a column changed within it, so the level is
    // 2; otherwise the AND holds the steady level.
    if (((andAll ^ orAll) >> k) & 1)
        return 2;
    return (andAll >> k) & 1;
}

void literalScale(const uint8_t *buf, int64_t valid, LogicColumns &out, int32_t start, uint32_t columns,
                  uint32_t spc, uint32_t cps)
{
    for (auto &s : out.signal)
        std::fill(s.begin(), s.begin() + columns, 2);
    // Exactly one of spc and cps must be nonzero; an empty buffer or a start at or past the valid
    // end leaves every column 2.
    if ((spc == 0) == (cps == 0) || valid == 0 || start >= valid)
        return;
    int64_t lead = 0, first = start;
    if (start < 0) {
        // A negative start becomes leading empty columns, -start / spc when grouping or -start ×
        // cps when spreading, and reading begins at sample 0.
        lead = spc ? -int64_t{start} / spc : -int64_t{start} * cps;
        first = 0;
    }
    const int64_t span = spc ? (int64_t{columns} + 1) * spc : columns / cps;
    int64_t last = columns;
    if (start + span >= valid)
        last = spc ? (valid - start) / spc - 2 : (valid - start) * cps - 2;
    // Clamping keeps both bounds inside the arrays even for huge zooms or starts far below zero.
    lead = std::clamp<int64_t>(lead, 0, columns);
    last = std::clamp<int64_t>(last, 0, columns);
    if (spc) {
        int64_t pos = first;
        for (int64_t j = lead; j < last; ++j) {
            uint8_t a = 0xFF, o = 0;
            // pos carries on from column to column, so each column reads the next spc samples.
            for (uint32_t i = 0; i < spc; ++i) {
                a &= buf[pos];
                o |= buf[pos];
                ++pos;
            }
            for (int k = 0; k < 8; ++k)
                out.signal[k][j] = levelOf(a, o, k);
        }
    } else {
        int64_t column = lead;
        for (int64_t s = first; column < last; ++s) {
            // Each sample fills up to cps columns, stopping at last.
            for (uint32_t c = 0; c < cps && column < last; ++c, ++column) {
                for (int k = 0; k < 8; ++k)
                    out.signal[k][column] = (buf[s] >> k) & 1;
            }
        }
    }
}

// The fractional frame shared by the x1024 and x3500 forms: columns [lead,
// last) computed, h from the first sample read.
struct FractionalFrame {
    bool empty = true;
    int64_t lead = 0, last = 0;
    double h = 0;
};

// Builds the frame for g samples per column: a negative start becomes trunc(-start / g) leading
// columns, at most columns, with h reset to 0, and the span test and the minus two follow
// literalScale with a fractional g truncated.
FractionalFrame literalFrame(int64_t valid, int32_t start, uint32_t columns, double g)
{
    FractionalFrame f;
    if (g == 0 || valid == 0 || start >= valid)
        return f;
    f.empty = false;
    f.h = start;
    if (start < 0) {
        f.lead = static_cast<int64_t>(std::min<double>(std::trunc(-double(start) / g), columns));
        f.h = 0;
    }
    const double span = std::trunc((columns + 1.0) * g);
    f.last = columns;
    if (start + span >= valid)
        f.last = static_cast<int64_t>(std::clamp<double>(std::trunc((valid - start) / g - 2), 0, columns));
    return f;
}

void literalScaleNew(const uint8_t *buf, int64_t valid, LogicColumns &out, int32_t start, uint32_t columns,
                     uint32_t z1024)
{
    for (auto &s : out.signal)
        std::fill(s.begin(), s.begin() + columns, 2);
    const double g = z1024 / 1024.0;
    FractionalFrame f = literalFrame(valid, start, columns, g);
    if (f.empty)
        return;
    // Each column reads floor(g) + 1 samples from trunc(h), cut off at the valid end; a column
    // that reads none stays 2.
    const int64_t w = z1024 / 1024 + 1;
    for (int64_t j = f.lead; j < f.last; ++j) {
        uint8_t a = 0xFF, o = 0;
        bool any = false;
        for (int64_t i = static_cast<int64_t>(f.h); i < static_cast<int64_t>(f.h) + w && i < valid; ++i) {
            a &= buf[i];
            o |= buf[i];
            any = true;
        }
        for (int k = 0; k < 8; ++k)
            out.signal[k][j] = any ? levelOf(a, o, k) : 2;
        // h accumulates the fractional step, so each column starts at the truncated running
        // position rather than at a whole multiple.
        f.h += g;
    }
}

// unit is 1024 for the ScaleScopeDataToScreenNew form and 3500 for the VeryNew one, so g = zoom /
// unit.
void literalScaleScope(const uint8_t *buf, int64_t valid, std::vector<uint32_t> &lo, std::vector<uint32_t> &hi,
                       int32_t start, uint32_t columns, uint32_t zoom, uint32_t unit)
{
    std::fill(lo.begin(), lo.begin() + columns, 256);
    std::fill(hi.begin(), hi.begin() + columns, 256);
    const double g = double(zoom) / unit;
    FractionalFrame f = literalFrame(valid, start, columns, g);
    if (f.empty)
        return;
    const int64_t k = zoom / unit;
    for (int64_t j = f.lead; j < f.last; ++j) {
        int64_t from = static_cast<int64_t>(f.h), count = 1;
        // At one sample per column or more, the window is floor(g) + 1 samples starting half a
        // sample before h; below that each column reads one sample at trunc(h).
        if (k >= 1) {
            from = static_cast<int64_t>(f.h - 0.5);
            count = k + 1;
        }
        for (int64_t i = from; i < from + count && i < valid; ++i) {
            // 256 means no sample yet, so the first sample read replaces it in both lo and hi.
            lo[j] = std::min<uint32_t>(lo[j] == 256 ? 255 : lo[j], buf[i]);
            hi[j] = std::max<uint32_t>(hi[j] == 256 ? 0 : hi[j], buf[i]);
        }
        f.h += g;
    }
}

bool matches(uint8_t sample, const uint8_t *pair) { return (sample & pair[0]) == pair[1]; }

int32_t literalSearch(const uint8_t *buf, uint32_t capacity, const uint8_t *pairs, uint32_t steps,
                      uint32_t position, bool forward)
{
    if (forward) {
        uint32_t p = position;
        for (uint32_t s = 0; s < steps; ++s) {
            // Once p has passed the capacity, the remaining steps are skipped rather than failing.
            if (p < capacity) {
                uint32_t i = p;
                while (i < capacity && !matches(buf[i], pairs + 2 * s))
                    ++i;
                if (i == capacity)
                    return -1;
                p = i + 1;
            }
        }
        return static_cast<int32_t>(p);
    }
    int32_t result = -1;
    int64_t p = 0;
    // Backward, the search still runs forward from sample 0 and accepts matches only up to
    // position - 2 and inside the buffer.
    const int64_t end = std::min<int64_t>(int64_t{position} - 2, int64_t{capacity} - 1);
    // Each full pass of the step sequence records its end in result, and the next pass starts
    // right after it.
    while (p < int64_t{position}) {
        for (uint32_t s = 0; s < steps; ++s) {
            if (int64_t{position} - p - 1 <= 0)
                return result;
            int64_t i = p;
            while (i <= end && !matches(buf[i], pairs + 2 * s))
                ++i;
            if (i > end)
                return result;
            p = i + 1;
        }
        result = static_cast<int32_t>(p);
    }
    return result;
}

TEST_F(Scaling, LogicColumnsMatchTheLiteralAlgorithm)
{
    std::mt19937 rng(1);
    const uint32_t capacity = 4 * 65536;
    uint8_t *buf = logicBuffer(capacity);
    const auto samples = randomRuns(rng, capacity);
    std::copy(samples.begin(), samples.end(), buf);
    std::uniform_int_distribution<uint32_t> anyValid(0, capacity), anyColumns(1, 2100);
    std::uniform_int_distribution<int32_t> anyStart(-5000, capacity);
    for (int round = 0; round < 300; ++round) {
        // Every tenth round uses the full capacity as the valid length and every seventh starts at
        // 0; the modulo keeps start no more than valid, with negative starts above -5000 giving
        // leading columns.
        const uint32_t valid = round % 10 == 0 ? capacity : anyValid(rng);
        state().buffers.actualLength = valid;
        const uint32_t columns = anyColumns(rng);
        const int32_t start = round % 7 == 0 ? 0 : anyStart(rng) % std::max<int32_t>(valid + 1, 1);
        // Zooms from a few samples up to the whole buffer in one column.
        const uint32_t spc = 1 + std::uniform_int_distribution<uint32_t>(0, 1u << (round % 19))(rng);
        // Every third round spreads samples over up to 16 columns and passes spc as 0.
        const uint32_t cps = round % 3 == 0 ? 1 + rng() % 16 : 0;
        const uint32_t z1024 = 1 + std::uniform_int_distribution<uint32_t>(0, 1024u << (round % 12))(rng);

        LogicColumns fast(columns), literal(columns);
        scale(buf, fast, start, columns, cps ? 0 : spc, cps);
        literalScale(buf, valid, literal, start, columns, cps ? 0 : spc, cps);
        ASSERT_EQ(fast.signal, literal.signal) << "start " << start << " spc " << spc << " cps " << cps;

        // fast and literal are reused from the first call, so this also checks that every column
        // is written again.
        scaleNew(buf, fast, start, columns, z1024);
        literalScaleNew(buf, valid, literal, start, columns, z1024);
        ASSERT_EQ(fast.signal, literal.signal) << "start " << start << " z1024 " << z1024;
    }
}

TEST_F(Scaling, AnalogColumnsMatchTheLiteralAlgorithm)
{
    std::mt19937 rng(2);
    const uint32_t capacity = 4 * 65536;
    uint8_t *analog = scopeBuffer(capacity);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (uint32_t i = 0; i < capacity; ++i)
        analog[i] = static_cast<uint8_t>(128 + 100 * std::sin(i / 3000.0) + noise(rng));
    std::uniform_int_distribution<int32_t> anyStart(-5000, capacity + 100);
    for (int round = 0; round < 300; ++round) {
        const uint32_t valid = round % 4 == 0 ? capacity : 1 + rng() % capacity;
        state().buffers.actualLength = valid;
        const uint32_t columns = 1 + rng() % 2100;
        const int32_t start = anyStart(rng);
        const uint32_t unit = round % 2 ? 1024 : 3500;
        const uint32_t zoom = 1 + std::uniform_int_distribution<uint32_t>(0, unit << (round % 12))(rng);
        std::vector<uint32_t> lo(columns), hi(columns), refLo(columns), refHi(columns);
        int32_t shift = 0;
        if (unit == 1024) {
            ScaleScopeDataToScreenNew(analog, lo.data(), hi.data(), start, columns, zoom);
            literalScaleScope(analog, valid, refLo, refHi, start, columns, zoom, unit);
        } else {
            // No trigger: no alignment, so the columns are the plain reduction
            // over the whole capacity.
            ScaleScopeDataToScreenVeryNew(analog, lo.data(), hi.data(), start, columns, zoom, &shift, 0);
            literalScaleScope(analog, capacity, refLo, refHi, start, columns, zoom, unit);
            ASSERT_EQ(shift, 0);
        }
        ASSERT_EQ(lo, refLo) << "start " << start << " zoom " << zoom << "/" << unit;
        ASSERT_EQ(hi, refHi) << "start " << start << " zoom " << zoom << "/" << unit;
    }
}

TEST_F(Scaling, SearchMatchesTheLiteralAlgorithm)
{
    std::mt19937 rng(3);
    const uint32_t capacity = 65536;
    uint8_t *buf = logicBuffer(capacity);
    const auto samples = randomRuns(rng, capacity);
    std::copy(samples.begin(), samples.end(), buf);
    for (int round = 0; round < 400; ++round) {
        const uint32_t steps = 1 + rng() % 4;
        std::vector<uint8_t> pairs(2 * steps);
        for (uint32_t s = 0; s < steps; ++s) {
            // Mostly one or two signals, so matches are sparse or dense runs.
            const uint8_t mask = round % 5 == 0 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(1u << (rng() % 8) | 1u << (rng() % 8));
            pairs[2 * s] = mask;
            pairs[2 * s + 1] = static_cast<uint8_t>(rng()) & mask;
        }
        // One round in nine uses a position among the top three uint32_t values; the rest reach up
        // to 99 past the buffer's end.
        const uint32_t position = round % 9 == 0 ? 0xFFFFFFFFu - rng() % 3 : rng() % (capacity + 100);
        for (bool forward : {true, false}) {
            ASSERT_EQ(SearchForTrigger(pairs.data(), steps, position, forward),
                      literalSearch(buf, capacity, pairs.data(), steps, position, forward))
                << "steps " << steps << " position " << position << " forward " << forward;
        }
    }
}

TEST_F(Scaling, EdgeCountsMatchTheLiteralAlgorithm)
{
    std::mt19937 rng(4);
    for (uint32_t capacity : {65536u, 3u * 65536u}) {
        uint8_t *buf = logicBuffer(capacity);
        for (int round = 0; round < 4; ++round) {
            // Round 2 is constant, so every count is 0; round 3 changes every signal at every
            // sample; round 0 also gets 5000 random bytes from sample 1000.
            auto samples = round == 2 ? std::vector<uint8_t>(capacity, 0x5A) : randomRuns(rng, capacity);
            if (round == 3) // every signal changes at every sample
                for (uint32_t i = 0; i < capacity; ++i)
                    samples[i] = i % 2 ? 0xFF : 0x00;
            std::copy(samples.begin(), samples.end(), buf);
            if (round == 0)
                std::generate_n(buf + 1000, 5000, [&] { return static_cast<uint8_t>(rng()); });
            std::array<int32_t, 8> literal{};
            // The reference counts every adjacent pair across the whole capacity.
            for (uint32_t i = 1; i < capacity; ++i) {
                for (int k = 0; k < 8; ++k)
                    literal[k] += ((buf[i] ^ buf[i - 1]) >> k) & 1;
            }
            ASSERT_EQ(countEdges(), literal) << capacity << " " << round;
        }
    }
}

} // namespace
