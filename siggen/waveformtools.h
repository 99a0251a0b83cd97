#pragma once
// The arithmetic of the Create Clock and Create Pulse dialogs: the clock's
// period from the entry, its segments over the buffer, a pulse's samples,
// and the entry's conversion between frequency and period. No widgets, no pod.
#include <algorithm>
#include <cstdint>

namespace quelb::siggen {

// The unit options in order: Hz, kHz, MHz in frequency mode; ns, us, ms, s
// in period mode. NoUnit: none is selected.
constexpr int NoUnit = -1;

// The seconds of one sample at the given rate.
inline double SamplePeriodSeconds(int msps) { return 1.0 / (1000000.0 * msps); }

// The clock period in seconds of an entry (0 for a frequency of 0).
double ClockPeriodSeconds(bool frequencyMode, double value, int unit);

// Create Clock's phase accumulator over the samples in order, from sample 0
// and `level`. The arithmetic is in doubles step for step, so where a
// boundary falls is the same on every machine.
class ClockWalk {
public:
    ClockWalk(double period, double samplePeriod, int level)
        : half_(period * 0.5), samplePeriod_(samplePeriod), level_(level)
    {
    }

    // Walks on up to sample to - 1 and calls segment(first, last, level) for
    // each run of one level; the run still going at `to` is given up to
    // to - 1 and goes on in the next call.
    template <typename Segment>
    void walkTo(int64_t to, Segment segment)
    {
        const double half = half_, step = samplePeriod_;
        double t = t_;
        int level = level_;
        int64_t start = next_;
        for (int64_t n = next_; n < to; ++n) {
            t = t + step;
            if (t > half) {
                t = t - half;
                segment(start, n, level);
                level ^= 1;
                start = n + 1;
            }
        }
        if (start < to)
            segment(start, to - 1, level);
        t_ = t;
        level_ = level;
        next_ = std::max(next_, to);
    }

private:
    double half_;
    double samplePeriod_;
    double t_ = 0;
    int level_;
    int64_t next_ = 0;
};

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
