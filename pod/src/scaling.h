#pragma once
// Reductions of a stretch of samples to screen columns, the run-length coding
// of a column array, the trigger-pattern search and the edge counts. The
// exports feed these from the library state; tests and benchmarks may call
// them on buffers of their own.
#include <array>
#include <cstdint>

namespace quelb {

// Column levels of the eight signals: 0 low, 1 high, 2 changes or no sample.
using SignalColumns = std::array<uint8_t *, 8>;
constexpr uint8_t kNoSampleLevel = 2;
// Analog column value meaning "no sample".
constexpr uint32_t kNoSampleCount = 256;

// `valid` samples may be read from `samples`. Exactly one of
// samplesPerColumn and columnsPerSample is non-zero; otherwise every column
// gets the no-sample level.
void scaleDataToScreen(const uint8_t *samples, uint64_t valid, const SignalColumns &out, int32_t start,
                       uint32_t columns, uint32_t samplesPerColumn, uint32_t columnsPerSample);
// Zoom in samples per column x 1024.
void scaleDataToScreenNew(const uint8_t *samples, uint64_t valid, const SignalColumns &out, int32_t start,
                          uint32_t columns, uint32_t zoomX1024);

void createVectors(const uint8_t *levels, uint32_t *runs, uint32_t columns);

// Minimum and maximum count per column; zoom is samples per column x unit
// (1024 or 3500).
void scaleScopeData(const uint8_t *analog, uint64_t valid, uint32_t *minima, uint32_t *maxima, int32_t start,
                    uint32_t columns, uint32_t zoom, uint32_t unit);
// Distance in columns, negated, from sample `trigger` to where the trace
// crosses `level` near it; 0 when there is no trigger or no crossing.
double triggerCrossingColumns(const uint8_t *analog, uint64_t valid, uint32_t trigger, uint32_t level,
                              double samplesPerColumn);
// Moves both column arrays by trunc(e) columns (right for e > 0); returns trunc(e).
int32_t shiftColumns(uint32_t *minima, uint32_t *maxima, uint32_t columns, double e);

// The (mask, value) step sequence searched in buffer[0..capacity).
int32_t searchForTrigger(const uint8_t *buffer, uint32_t capacity, const uint8_t *stepPairs, uint32_t steps,
                         uint32_t position, bool forward);

} // namespace quelb
