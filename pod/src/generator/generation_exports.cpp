// Exported generation calls: thin wrappers over generation.h on the
// library's state and pod link. No exception leaves them.
#include "access/guard.h"
#include "capture/capture_control.h"
#include "generator/generation.h"

#include <quelbpod/quelbpod.h>

#include <utility>

using namespace quelb;
using namespace quelb::generator;

namespace {

int32_t start(const GenerationRequest &request)
{
    // 0 is the result guarded falls back to; otherwise StartGeneration's own 1 or 0 is returned.
    return guarded<int32_t>(0, [&] { return StartGeneration(state(), captureLink(), request); });
}

} // namespace

extern "C" {

QUELBPOD_API int32_t StartGenerate(uint32_t rateCode, uint8_t trigger, uint8_t *pattern, uint32_t length)
{
    // One pass with the current image, no loop.
    return start({rateCode, trigger, pattern, length, false, Feed::Pattern, false});
}

QUELBPOD_API int32_t StartLoopGenerate(uint32_t rateCode, uint8_t trigger, uint8_t *pattern, uint32_t length,
                                       uint8_t loop)
{
    // Any nonzero loop byte repeats the pattern until StopGenerate.
    return start({rateCode, trigger, pattern, length, loop != 0, Feed::Pattern, false});
}

QUELBPOD_API int32_t StartVariableLoopGenerate(uint32_t rateCode, uint8_t trigger, uint8_t *pattern,
                                               uint32_t length, uint8_t loop)
{
    // Blocks come from the loop window, whose length ChangeBufferLength changes while it plays;
    // with loop 0 it still ends after one pattern length is confirmed.
    return start({rateCode, trigger, pattern, length, loop != 0, Feed::VariableLoop, false});
}

QUELBPOD_API int32_t StartGenerateOld(uint32_t rateCode, uint8_t type, uint8_t *pattern, uint32_t length)
{
    // type takes the trigger slot and selects one of the older images, 0 to 4.
    return start({rateCode, type, pattern, length, false, Feed::Pattern, true});
}

QUELBPOD_API int32_t GenerateStatus(char *status, char *running, char *started, char *percent)
{
    // Each non-null output gets its byte, and the pod status byte is also returned; kStatusNoPod
    // is the fallback.
    return guarded<int32_t>(kStatusNoPod, [&] {
        const GenerationStatus now = ReadGenerationStatus(state(), captureLink());
        const std::pair<char *, uint8_t> outputs[] = {
            {status, now.pod}, {running, now.running}, {started, now.started}, {percent, now.percent}};
        for (const auto &[out, value] : outputs)
            if (out)
                *out = static_cast<char>(value);
        return static_cast<int32_t>(now.pod);
    });
}

QUELBPOD_API int32_t StopGenerate(void)
{
    // 1 is both the result and the fallback, so callers see 1 either way.
    return guarded<int32_t>(1, [] {
        StopGeneration(state(), captureLink());
        return 1;
    });
}

} // extern "C"
