#pragma once
// The arithmetic of the Create Clock and Create Pulse dialogs: the clock's
// period from the entry, its segments over the buffer, a pulse's samples,
// and the entry's conversion between frequency and period. No widgets, no pod.
#include <cstdint>

namespace quelb::siggen {

// The unit options in order: Hz, kHz, MHz in frequency mode; ns, us, ms, s
// in period mode. NoUnit: none is selected.
constexpr int NoUnit = -1;

// The seconds of one sample at the given rate.
inline double SamplePeriodSeconds(int msps) { return 1.0 / (1000000.0 * msps); }

// The clock period in seconds of an entry (0 for a frequency of 0).
double ClockPeriodSeconds(bool frequencyMode, double value, int unit);

// Walks the phase accumulator over samples 0..count - 1 and calls
// segment(first, last, level) for each run of one level, starting with
// `level`. The arithmetic is in doubles step for step, so where a boundary
// falls is the same on every machine.
template <typename Segment>
void WalkClock(double period, double samplePeriod, int64_t count, int level, Segment segment)
{
    const double half = period * 0.5;
    double t = 0;
    int64_t start = 0;
    for (int64_t n = 0; n < count; ++n) {
        t = t + samplePeriod;
        if (t > half) {
            t = t - half;
            segment(start, n, level);
            level ^= 1;
            start = n + 1;
        }
    }
    if (start < count)
        segment(start, count - 1, level);
}

// One pulse: samples start..end (end + 1 - start = the rounded periods + 1),
// then the selection moves to next. Both kept within 32 bits.
struct PulseSamples {
    int32_t start;
    int32_t end;
    int32_t next;
};
PulseSamples PulseAt(int32_t selectionStart, double duration, int unit, int msps);

// The entry and unit after a change of mode.
struct EntryInUnit {
    double value;
    int unit;
};
EntryInUnit PeriodToFrequency(double value, int periodUnit);
EntryInUnit FrequencyToPeriod(double value, int frequencyUnit);

} // namespace quelb::siggen
