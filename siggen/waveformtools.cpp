/*
 * Converts the Create Clock and Create Pulse entries between units. It gives a clock period in
 * seconds from a frequency or period entry, the samples a pulse covers at a rate in Msps, and the
 * entry rewritten in the best-fitting unit when the mode switches between frequency and period.
 * The functions keep no state between calls.
 */
#include "waveformtools.h"

#include "numtext.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quelb::siggen {
namespace {

// Seconds in one period unit, indexed by unit 0..3 (ns, us, ms, s).
constexpr std::array<double, 4> PeriodUnitSeconds = {1e-9, 1e-6, 1e-3, 1.0};

int32_t toInt32(double value)
{
    // The clamp comes before the cast because converting a double beyond the int32 range is
    // undefined.
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

} // namespace

double ClockPeriodSeconds(bool frequencyMode, double value, int unit)
{
    if (!frequencyMode)
        return unit >= 0 && unit < 4 ? value * PeriodUnitSeconds[static_cast<size_t>(unit)] : value;
    // For a frequency of 2 in kHz (unit 1), t is 1/2 = 0.5 and then 0.0005 s. Unit 0, NoUnit and
    // any other index read the value as Hz.
    double t = value != 0 ? 1 / value : 0;
    if (unit == 1)
        t = t / 1000;
    else if (unit == 2)
        t = t / 1000000;
    return t;
}

PulseSamples PulseAt(int32_t selectionStart, double duration, int unit, int msps)
{
    static constexpr std::array<double, 4> nanoseconds = {1, 1000, 1000000, 1e9};
    const double ns = unit >= 0 && unit < 4 ? duration * nanoseconds[static_cast<size_t>(unit)] : duration;
    // Nanoseconds per sample, for example 1e9 / 24e6 = 41.667 at 24 Msps.
    const double period = 1e9 / (1000000.0 * msps);
    // For 1 us (unit 1) at 24 Msps, ns is 1000 and 1000 / 41.667 = 24. So end is start + 24 and
    // next is start + 25.
    const double end = numtext::roundHalfEven(selectionStart + ns / period);
    return {selectionStart, toInt32(end), toInt32(end + 1)};
}

EntryInUnit PeriodToFrequency(double value, int periodUnit)
{
    // A unit outside 0..3 gives a period of 0 and so a frequency of 0.
    const double p = periodUnit >= 0 && periodUnit < 4 ? value * PeriodUnitSeconds[static_cast<size_t>(periodUnit)] : 0;
    const double f = p != 0 ? 1 / p : 0;
    // Picks the largest unit that keeps the value below 1000. For 2 us, p is 2e-6 s and f is
    // 500000 Hz, which returns {500, kHz}.
    if (f < 1000)
        return {f, 0};
    if (f < 1000000)
        return {f / 1000, 1};
    return {f / 1000000, 2};
}

EntryInUnit FrequencyToPeriod(double value, int frequencyUnit)
{
    double f = value;
    if (frequencyUnit == 1)
        f = value * 1000;
    else if (frequencyUnit == 2)
        f = value * 1000000;
    const double p = f != 0 ? 1 / f : 0;
    // For 4 MHz, p is 2.5e-7 s, which is below 1e-6, so it returns {250, ns}. A frequency of 0
    // gives {0, ns}.
    if (p < 1e-6)
        return {p * 1e9, 0};
    if (p < 1e-3)
        return {p * 1e6, 1};
    if (p < 1)
        return {p * 1000, 2};
    return {p, 3};
}

} // namespace quelb::siggen
