/*
 * Turns sample indices into times and time texts. ReferenceSample picks the origin: the trigger,
 * cursor X or cursor O. SampleTimeNs scales the offset from that origin by the rate's sample
 * period. SampleToTime narrows that result to float, and FormatTime passes it through TimeText to
 * add a unit.
 */
#include "timetext.h"

#include "numtext.h"

#include <cmath>

namespace quelb::display {

double NsPerSample(uint8_t rateCode)
{
    return numtext::picosecondsPerSample(rateCode) / 1000;
}

bool ReferenceSample(const ViewState &view, int32_t &reference)
{
    switch (view.TimeReference) {
    case 0: reference = view.TriggerSample; return true;
    case 1: reference = view.CursorX; return true;
    case 2: reference = view.CursorO; return true;
    default: return false;
    }
}

double SampleTimeNs(const ViewState &view, uint8_t rateCode, int32_t sample)
{
    int32_t reference = 0;
    if (!ReferenceSample(view, reference))
        return 0;
    const double ns = NsPerSample(rateCode);
    // Each index is scaled on its own, so the int32 difference sample - reference is never formed
    // and cannot overflow; an unknown rate gives ns = 0 and so time 0.
    return ns * sample - ns * reference;
}

float SampleToTime(const ViewState &view, uint8_t rateCode, int32_t sample)
{
    return static_cast<float>(SampleTimeNs(view, rateCode, sample));
}

std::string TimeText(double ns)
{
    const double a = std::fabs(ns);
    const char *unit = "s";
    double value = ns / 1e9;
    // The unit is picked from the unrounded magnitude, so 999.996 stays in ns and prints as
    // "1000.0ns" rather than "1.0us".
    if (a < 1e3) {
        unit = "ns";
        value = ns;
    } else if (a < 1e6) {
        unit = "us";
        value = ns / 1e3;
    } else if (a < 1e9) {
        unit = "ms";
        value = ns / 1e6;
    }
    return numtext::format(value, "##0.0#") + unit;
}

std::string FormatTime(const ViewState &view, uint8_t rateCode, int32_t sample)
{
    return TimeText(SampleTimeNs(view, rateCode, sample));
}

} // namespace quelb::display
