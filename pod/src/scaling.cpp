/*
 * Turns sample buffers into screen columns and searches the logic buffer for trigger sequences.
 * The logic paths work out a Frame of columns that have samples and fill every other column with
 * kNoSampleLevel. They then reduce each column's samples with andOrOf, so a steady signal shows
 * its level and a changing one shows kNoSampleLevel; createVectors run-length codes one such row.
 * The scope paths do the same with minMaxOf into minima and maxima, and the newest one also moves
 * the columns by the fraction at which the trace crosses the trigger level. The exported entries
 * read the readable sample count from the shared buffer state before each pass.
 */
#include "scaling.h"

#include "buffers.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"
#include "sample_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace quelb {
namespace {

// Columns [lead, last) are computed from the samples, column lead beginning at
// sample `first`; every other column gets the no-sample value. All positions
// are 64-bit and lead/last lie within [0, columns], so no start or zoom can
// make a reduction write past the caller's arrays or read past `valid`.
struct Frame {
    uint64_t lead;
    uint64_t last;
    // The sample that column lead shows; 0 when start is negative.
    uint64_t first;
};

// No frame: every column gets the no-sample value.
std::optional<Frame> frameStart(uint64_t valid, int32_t start)
{
    // An empty buffer, or a start at or past the last valid sample, gives no frame.
    if (valid == 0 || int64_t{start} >= static_cast<int64_t>(valid))
        return std::nullopt;
    // lead and last are filled in by the two frame builders; a negative start still reads from
    // sample 0.
    return Frame{0, 0, start < 0 ? 0 : static_cast<uint64_t>(start)};
}

uint64_t samplesBefore(int32_t start) { return start < 0 ? static_cast<uint64_t>(-int64_t{start}) : 0; }
// frameStart has already required start < valid, so this is positive; valid 1000 with start -50
// gives 1050.
uint64_t samplesToEnd(uint64_t valid, int32_t start) { return static_cast<uint64_t>(static_cast<int64_t>(valid) - start); }

// The two columns before the end of the valid samples stay empty.
uint64_t lastBeforeEnd(uint64_t columnsToEnd) { return columnsToEnd >= 2 ? columnsToEnd - 2 : 0; }

std::optional<Frame> wholeSampleFrame(uint64_t valid, int32_t start, uint32_t columns, uint32_t samplesPerColumn,
                                      uint32_t columnsPerSample)
{
    auto frame = frameStart(valid, start);
    if (!frame)
        return frame;
    const uint64_t toEnd = samplesToEnd(valid, start);
    frame->last = columns;
    if (samplesPerColumn != 0) {
        // Whole columns that lie before sample 0: start -250 with 100 samples per column gives
        // lead 2.
        frame->lead = samplesBefore(start) / samplesPerColumn;
        // When one column more than the width would reach the end, last stops two columns short of
        // where the samples run out: valid 1000, start 0, 100 per column, 12 columns gives 1300 >=
        // 1000, so last = 10 - 2 = 8.
        if ((uint64_t{columns} + 1) * samplesPerColumn >= toEnd)
            frame->last = lastBeforeEnd(toEnd / samplesPerColumn);
    } else {
        // Each sample covers columnsPerSample columns, so the skipped samples are multiplied by
        // it.
        frame->lead = samplesBefore(start) * columnsPerSample;
        // Example: 100 columns, 4 columns per sample and 20 samples to the end: 25 >= 20, and 20
        // is not above 102 / 4 = 25, so last = 80 - 2 = 78.
        if (columns / columnsPerSample >= toEnd) {
            // Beyond (columns + 2) / cps samples the product only matters as "past the width".
            frame->last = toEnd > (uint64_t{columns} + 2) / columnsPerSample ? columns
                                                                             : lastBeforeEnd(toEnd * columnsPerSample);
        }
    }
    // A start far before sample 0 can push lead past the width; at lead = columns, every column is
    // filled and none is computed.
    frame->lead = std::min<uint64_t>(frame->lead, columns);
    frame->last = std::min<uint64_t>(frame->last, columns);
    return frame;
}

// Non-positive positions give 0, and positions at or past the width give columns.
uint64_t columnsWithin(double x, uint32_t columns) { return x <= 0 ? 0 : x >= columns ? columns : static_cast<uint64_t>(x); }

// g = samples per column, as a fraction.
std::optional<Frame> fractionalFrame(uint64_t valid, int32_t start, uint32_t columns, double g)
{
    auto frame = frameStart(valid, start);
    if (!frame)
        return frame;
    const double toEnd = static_cast<double>(samplesToEnd(valid, start));
    // Example: start -300 with g 2.5 gives lead 120.
    frame->lead = columnsWithin(std::trunc(static_cast<double>(samplesBefore(start)) / g), columns);
    frame->last = columns;
    // The same end test with a fractional g: valid 1000, start 0, g 2.5 and 500 columns give
    // trunc(1252.5) = 1252 >= 1000, so last = trunc(400 - 2) = 398.
    if (std::trunc((columns + 1.0) * g) >= toEnd)
        frame->last = columnsWithin(std::trunc(toEnd / g - 2), columns);
    return frame;
}

// Nothing is written for an empty or reversed range, which happens when last is not above lead.
void fillLevels(const SignalColumns &out, uint64_t from, uint64_t to)
{
    if (from < to) {
        for (uint8_t *signal : out)
            std::memset(signal + from, kNoSampleLevel, to - from);
    }
}

void writeLevels(const SignalColumns &out, uint64_t column, AndOr levels)
{
    // A bit set in the OR but not in the AND changed within the column: AND 0x0F with OR 0x3F
    // gives mixed 0x30, so signals 4 and 5 show kNoSampleLevel, signals 0 to 3 show 1 and signals
    // 6 and 7 show 0.
    const unsigned mixed = levels.all ^ levels.any;
    for (unsigned k = 0; k < 8; ++k)
        out[k][column] = ((mixed >> k) & 1u) ? kNoSampleLevel : static_cast<uint8_t>((levels.all >> k) & 1u);
}

void writeLogicFrame(const SignalColumns &out, uint32_t columns, const std::optional<Frame> &frame)
{
    // Without a frame, every column of every signal is filled; with one, only the columns outside
    // [lead, last) are filled, and the caller computes the rest.
    if (!frame) {
        fillLevels(out, 0, columns);
        return;
    }
    fillLevels(out, 0, frame->lead);
    // Starts from lead when last lies below it, so the second fill never reaches back over the
    // first.
    fillLevels(out, std::max(frame->lead, frame->last), columns);
}

void fillCounts(uint32_t *minima, uint32_t *maxima, uint64_t from, uint64_t to)
{
    for (uint64_t j = from; j < to; ++j)
        minima[j] = maxima[j] = kNoSampleCount;
}

} // namespace

void scaleDataToScreen(const uint8_t *samples, uint64_t valid, const SignalColumns &out, int32_t start,
                       uint32_t columns, uint32_t samplesPerColumn, uint32_t columnsPerSample)
{
    std::optional<Frame> frame;
    // Exactly one of the two scale factors must be nonzero; both zero or both set gives no frame,
    // and every column is filled.
    if ((samplesPerColumn == 0) != (columnsPerSample == 0))
        frame = wholeSampleFrame(valid, start, columns, samplesPerColumn, columnsPerSample);
    writeLogicFrame(out, columns, frame);
    if (!frame)
        return;
    if (samplesPerColumn != 0) {
        // Example: first 0, lead 2 and 100 samples per column: column 5 reduces samples 300 to
        // 399.
        for (uint64_t j = frame->lead; j < frame->last; ++j)
            writeLevels(out, j, andOrOf(samples + frame->first + (j - frame->lead) * samplesPerColumn, samplesPerColumn));
    } else {
        for (uint64_t j = frame->lead; j < frame->last; ++j) {
            // Each sample repeats over columnsPerSample columns, and AND equal to OR means no
            // column shows kNoSampleLevel.
            const uint8_t s = samples[frame->first + (j - frame->lead) / columnsPerSample];
            writeLevels(out, j, AndOr{s, s});
        }
    }
}

void scaleDataToScreenNew(const uint8_t *samples, uint64_t valid, const SignalColumns &out, int32_t start,
                          uint32_t columns, uint32_t zoomX1024)
{
    std::optional<Frame> frame;
    // A zoom of 2560 gives g = 2.5 samples per column.
    const double g = zoomX1024 / 1024.0;
    if (zoomX1024 != 0)
        frame = fractionalFrame(valid, start, columns, g);
    writeLogicFrame(out, columns, frame);
    if (!frame)
        return;
    // One sample more than the whole part of g: neighbouring columns share a
    // sample rather than skip one.
    const uint64_t window = zoomX1024 / 1024 + 1;
    double h = static_cast<double>(frame->first);
    // h grows by g per column, and its whole part picks the first sample: with g 2.5 from sample
    // 0, the columns start at samples 0, 2, 5 and 7, each reading a window of 3.
    for (uint64_t j = frame->lead; j < frame->last; ++j, h += g) {
        const auto from = static_cast<uint64_t>(h);
        // Clamping to valid shortens the window near the end, and an empty window gets the
        // no-sample level.
        const uint64_t to = std::min(from + window, valid);
        if (from < to)
            writeLevels(out, j, andOrOf(samples + from, to - from));
        else
            fillLevels(out, j, j + 1);
    }
}

// Writes each run as level * 4096 + length, followed by a 0 word, so runs needs one word per
// change plus two. Levels 0, 0, 1, 1, 1 give 3, 4098 and then 0; with no columns, only the 0 is
// written.
void createVectors(const uint8_t *levels, uint32_t *runs, uint32_t columns)
{
    if (columns == 0) {
        runs[0] = 0;
        return;
    }
    uint32_t level = levels[0];
    uint32_t count = 0;
    size_t written = 0;
    // A change is counted into the run it ends.
    for (uint32_t j = 0; j < columns; ++j) {
        ++count;
        if (levels[j] != level) {
            runs[written++] = level * 4096 + count;
            level = levels[j];
            count = 0;
        }
    }
    runs[written++] = level * 4096 + count;
    runs[written] = 0;
}

void scaleScopeData(const uint8_t *analog, uint64_t valid, uint32_t *minima, uint32_t *maxima, int32_t start,
                    uint32_t columns, uint32_t zoom, uint32_t unit)
{
    // g is samples per column; the exported callers pass unit 1024 or 3500.
    const double g = static_cast<double>(zoom) / unit;
    // A zoom of 0 gives no frame, and every column gets kNoSampleCount.
    const auto frame = zoom != 0 ? fractionalFrame(valid, start, columns, g) : std::nullopt;
    if (!frame) {
        fillCounts(minima, maxima, 0, columns);
        return;
    }
    fillCounts(minima, maxima, 0, frame->lead);
    fillCounts(minima, maxima, std::max(frame->lead, frame->last), columns);
    // The whole samples per column choose between a centred window and a single sample.
    const uint64_t whole = zoom / unit;
    double h = static_cast<double>(frame->first);
    for (uint64_t j = frame->lead; j < frame->last; ++j, h += g) {
        uint64_t from = 0;
        uint64_t to = 0;
        if (whole >= 1) {
            // Centred on the column's position: h below 0.5 starts at sample 0.
            from = static_cast<uint64_t>(std::max(0.0, std::trunc(h - 0.5)));
            // The window holds whole + 1 samples: g 3.0 at h 10 gives from 9, so samples 9 to 12.
            to = std::min(from + whole + 1, valid);
        } else {
            // Below one sample per column, each column shows the single sample under h, so
            // neighbouring columns repeat it.
            from = static_cast<uint64_t>(h);
            to = std::min(from + 1, valid);
        }
        if (from < to) {
            const MinMax m = minMaxOf(analog + from, to - from);
            minima[j] = m.low;
            maxima[j] = m.high;
        } else {
            fillCounts(minima, maxima, j, j + 1);
        }
    }
}

// Looks for a pair of neighbouring samples that straddles level, at offsets from -9 to 10 around
// trigger, nearest first. Returns minus the crossing's distance from trigger, in columns, or 0
// when trigger is 0 or no pair straddles the level.
double triggerCrossingColumns(const uint8_t *analog, uint64_t valid, uint32_t trigger, uint32_t level,
                              double samplesPerColumn)
{
    if (trigger == 0)
        return 0;
    // Offsets 0, 0, 1, -1, 2, -2, ..., 9, -9, 10.
    for (int tryIndex = 0; tryIndex < 21; ++tryIndex) {
        const int f = tryIndex % 2 == 0 ? tryIndex / 2 : -(tryIndex / 2);
        const int64_t at = int64_t{trigger} + f;
        // Both samples of the pair must lie inside valid.
        if (at < 0 || static_cast<uint64_t>(at) + 1 >= valid)
            continue;
        const int a = analog[at];
        const int b = analog[at + 1];
        const int l = static_cast<int>(level);
        if (std::min(a, b) > l || std::max(a, b) < l)
            continue;
        // A flat pair at the level puts the crossing at its first sample.
        if (a == b)
            return -f / samplesPerColumn;
        // Example: offset 0, a 100, b 140, level 110: the crossing lies 0.25 sample on, and at 2
        // samples per column the result is -0.125.
        return -(f + static_cast<double>(l - a) / (b - a)) / samplesPerColumn;
    }
    return 0;
}

// Moves the column values by the whole part of e, right for a positive e and left for a negative
// one, and returns that whole part. Copying starts at the far end of the move, so each source is
// read before it is overwritten. Example: 10 columns with e -1.5 give shift -1; columns 0 to 8
// take the value of the next column, and column 9 keeps its own.
int32_t shiftColumns(uint32_t *minima, uint32_t *maxima, uint32_t columns, double e)
{
    const auto shift = static_cast<int64_t>(std::trunc(e));
    // Columns the move uncovers keep what they held.
    if (e > 0) {
        for (int64_t j = int64_t{columns} - 1; j > e; --j) {
            minima[j] = minima[j - shift];
            maxima[j] = maxima[j - shift];
        }
    } else {
        for (int64_t j = 0; j < columns + e; ++j) {
            minima[j] = minima[j - shift];
            maxima[j] = maxima[j - shift];
        }
    }
    return static_cast<int32_t>(shift);
}

namespace {

// The steps of a sequence usually match close together: a short look byte by
// byte saves the block kernel's start-up for each of them.
size_t findNextStepMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value)
{
    // Dense matches make short dependent scans that the hardware does not
    // read ahead of: ask for the memory a little ahead.
    constexpr size_t ahead = 4096;
    if (n > ahead)
        __builtin_prefetch(p + ahead);
    // The first 16 bytes are checked one by one; a miss after that gives near + (n - near) = n,
    // the same no-match value findFirstMatch uses.
    const size_t near = std::min<size_t>(n, 16);
    for (size_t i = 0; i < near; ++i) {
        if ((p[i] & mask) == value)
            return i;
    }
    return near + findFirstMatch(p + near, n - near, mask, value);
}

} // namespace

// stepPairs holds a mask and a value for each step. The result is the index just after the final
// step's match, or -1. Forward, each step searches from the sample after the previous match: steps
// (0x01, 0x01) then (0x01, 0x00) on bytes 0, 1, 1, 0 from position 0 match at 1 and 3, giving 4.
// With zero steps, the position itself comes back.
int32_t searchForTrigger(const uint8_t *buffer, uint32_t capacity, const uint8_t *stepPairs, uint32_t steps,
                         uint32_t position, bool forward)
{
    // A negative step count (the programs' "no trigger" -1) has nothing to find.
    if (steps > 0x7FFFFFFFu)
        return -1;
    if (forward) {
        // Positions compare unsigned: a negative one lies beyond the end and
        // its steps are skipped.
        uint64_t p = position;
        for (uint32_t s = 0; s < steps; ++s) {
            if (p >= capacity)
                continue;
            // The step's mask comes first in stepPairs and its value second.
            const size_t found = findNextStepMatch(buffer + p, capacity - p, stepPairs[2 * s], stepPairs[2 * s + 1]);
            if (found == capacity - p)
                return -1;
            p += found + 1;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(p));
    }
    // Backward: the end of the last whole sequence found scanning from sample
    // 0, whose final match lies before position - 1 (and inside the buffer).
    if (steps == 0)
        return -1;
    // Only samples below position - 1 are searched, and never past the buffer.
    const uint64_t limit = std::min<uint64_t>(position > 0 ? position - 1 : 0, capacity);
    if (steps == 1) {
        // One step needs no chain: the result is one past the last match below limit.
        const size_t found = findLastMatch(buffer, limit, stepPairs[0], stepPairs[1]);
        return found == limit ? -1 : static_cast<int32_t>(found + 1);
    }
    // Sequences are chained from sample 0, each starting just after the previous sequence's final
    // match. result keeps the end of the latest complete sequence, and one cut off by limit leaves
    // it unchanged.
    int32_t result = -1;
    uint64_t p = 0;
    for (;;) {
        for (uint32_t s = 0; s < steps; ++s) {
            if (p >= limit)
                return result;
            const size_t found = findNextStepMatch(buffer + p, limit - p, stepPairs[2 * s], stepPairs[2 * s + 1]);
            if (found == limit - p)
                return result;
            p += found + 1;
        }
        result = static_cast<int32_t>(p);
    }
}

} // namespace quelb

using namespace quelb;

namespace {

SignalColumns signalColumns(uint8_t *s0, uint8_t *s1, uint8_t *s2, uint8_t *s3, uint8_t *s4, uint8_t *s5, uint8_t *s6,
                            uint8_t *s7)
{
    return {s0, s1, s2, s3, s4, s5, s6, s7};
}

uint64_t validSamples(const uint8_t *samples)
{
    // The count comes from readableSamples for this pointer, with actualLength as the bound.
    return readableSamples(samples, state().buffers.actualLength.load(std::memory_order_acquire));
}

} // namespace

extern "C" {

void ScaleDataToScreen(const uint8_t *samples, uint8_t *signal0, uint8_t *signal1, uint8_t *signal2,
                       uint8_t *signal3, uint8_t *signal4, uint8_t *signal5, uint8_t *signal6, uint8_t *signal7,
                       int32_t start, uint32_t columns, uint32_t samplesPerColumn, uint32_t columnsPerSample)
{
    scaleDataToScreen(samples, validSamples(samples),
                      signalColumns(signal0, signal1, signal2, signal3, signal4, signal5, signal6, signal7), start,
                      columns, samplesPerColumn, columnsPerSample);
}

void ScaleDataToScreenNew(const uint8_t *samples, uint8_t *signal0, uint8_t *signal1, uint8_t *signal2,
                          uint8_t *signal3, uint8_t *signal4, uint8_t *signal5, uint8_t *signal6, uint8_t *signal7,
                          int32_t start, uint32_t columns, uint32_t samplesPerColumnX1024)
{
    scaleDataToScreenNew(samples, validSamples(samples),
                         signalColumns(signal0, signal1, signal2, signal3, signal4, signal5, signal6, signal7),
                         start, columns, samplesPerColumnX1024);
}

void CreateVectors(const uint8_t *columnLevels, uint32_t *runs, uint32_t columns)
{
    createVectors(columnLevels, runs, columns);
}

void ScaleScopeDataToScreenNew(const uint8_t *analog, uint32_t *minima, uint32_t *maxima, int32_t start,
                               uint32_t columns, uint32_t samplesPerColumnX1024)
{
    // Unit 1024: the zoom is samples per column times 1024.
    scaleScopeData(analog, validSamples(analog), minima, maxima, start, columns, samplesPerColumnX1024, 1024);
}

void ScaleScopeDataToScreenVeryNew(const uint8_t *analog, uint32_t *minima, uint32_t *maxima, int32_t start,
                                   uint32_t columns, uint32_t samplesPerColumnX3500, int32_t *shift, int32_t)
{
    const LibraryState &s = state();
    // This entry bounds its samples by the buffer capacity, not by actualLength.
    const uint64_t valid = readableSamples(analog, s.buffers.capacity.load(std::memory_order_acquire));
    double e = 0;
    // With a zoom of 0, no crossing is sought and e stays 0, so shiftColumns moves nothing.
    if (samplesPerColumnX3500 != 0)
        e = triggerCrossingColumns(analog, valid, s.capture.triggerPosition.load(std::memory_order_acquire),
                                   s.capture.analogTriggerLevel.load(std::memory_order_acquire),
                                   samplesPerColumnX3500 / 3500.0);
    // The columns are drawn first, then moved by e; the whole columns moved go back through shift.
    scaleScopeData(analog, valid, minima, maxima, start, columns, samplesPerColumnX3500, 3500);
    *shift = shiftColumns(minima, maxima, columns, e);
}

int32_t SearchForTrigger(const uint8_t *stepPairs, uint32_t steps, uint32_t position, uint32_t forward)
{
    const BufferView logic = logicView();
    return searchForTrigger(logic.data, logic.samples, stepPairs, steps, position, forward != 0);
}

int32_t CountEdgesInBuffer(int32_t *signal0, int32_t *signal1, int32_t *signal2, int32_t *signal3,
                           int32_t *signal4, int32_t *signal5, int32_t *signal6, int32_t *signal7)
{
    const BufferView logic = logicView();
    uint64_t counts[8];
    // Each 64-bit count goes out as its low 32 bits, read as an int32.
    countBitChanges(logic.data, logic.samples, counts);
    int32_t *out[8] = {signal0, signal1, signal2, signal3, signal4, signal5, signal6, signal7};
    for (size_t k = 0; k < 8; ++k)
        *out[k] = static_cast<int32_t>(static_cast<uint32_t>(counts[k]));
    return 0;
}

} // extern "C"
