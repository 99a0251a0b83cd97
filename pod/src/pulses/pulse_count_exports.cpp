// Exported pulse-counter calls. No exception leaves them.
#include "access/guard.h"
#include "pulses/pulse_count.h"

#include <quelbpod/quelbpod.h>

using namespace quelb;
using namespace quelb::pulses;

extern "C" {

QUELBPOD_API int32_t StartPulseCount(uint32_t rateCode, uint8_t gateMask, uint8_t gateValue)
{
    // Any exception inside becomes the fallback 0, the same value as a refused start.
    return guarded<int32_t>(0, [&] { return StartPulseCounting(state(), captureLink(), rateCode, gateMask, gateValue); });
}

QUELBPOD_API int32_t CountEdges(uint8_t *samples, uint32_t count)
{
    // Feeds the same EdgeCounter the counting worker uses; a null buffer is skipped, and 0 comes
    // back either way.
    if (samples)
        edgeCounter().count({samples, count});
    return 0;
}

QUELBPOD_API int32_t GetPulseCount(int32_t *signal0, int32_t *signal1, int32_t *signal2, int32_t *signal3,
                                   int32_t *signal4, int32_t *signal5, int32_t *signal6, int32_t *signal7)
{
    const auto counts = edgeCounter().counts();
    int32_t *outputs[] = {signal0, signal1, signal2, signal3, signal4, signal5, signal6, signal7};
    // The counts are copied once into a local, and a null output pointer leaves that signal
    // unwritten.
    for (size_t k = 0; k < counts.size(); ++k)
        if (outputs[k])
            *outputs[k] = counts[k];
    return 0;
}

QUELBPOD_API int32_t StopPulseCount(void)
{
    // The fallback is 1 as well, so a caught exception also reports a stop.
    return guarded<int32_t>(1, [] {
        StopPulseCounting(state(), captureLink());
        return 1;
    });
}

} // extern "C"
