#include "capture/trigger.h"

namespace quelb {
namespace {

// Walks the step sequence over the samples block[0], block[stride], ...;
// returns how many samples it took to complete it (0 for no steps), or -1.
int64_t matchSteps(CaptureState &cs, const uint8_t *block, uint32_t samples, uint32_t stride)
{
    const int32_t count = cs.triggerStepCount;
    int32_t step = cs.triggerStep;
    uint32_t i = 0;
    while (step != count) {
        if (i == samples) {
            cs.triggerStep = step;
            return -1;
        }
        const uint8_t s = block[size_t{i} * stride];
        ++i;
        if ((s & cs.triggerMasks[step]) == cs.triggerValues[step])
            ++step;
        else if (step > 0 && (s & cs.triggerMasks[step - 1]) != cs.triggerValues[step - 1])
            step = 0; // the breaking sample is used up, not tried against step 0
    }
    cs.triggerStep = step;
    return i;
}

} // namespace

int32_t FindTrigger(CaptureState &cs, const uint8_t *block, uint32_t n)
{
    if (cs.triggerStepCount == -1)
        return -1;
    return static_cast<int32_t>(matchSteps(cs, block, n, 1));
}

int32_t FindTrigger16(CaptureState &cs, const uint8_t *block, uint32_t n)
{
    if (cs.preFillPending || cs.triggerStepCount == -1)
        return -1;
    const uint32_t samples = n / 2;
    if (cs.analogTriggerMode == 0) {
        const int64_t taken = matchSteps(cs, block, samples, 2);
        return taken < 0 ? -1 : static_cast<int32_t>(2 * taken);
    }
    if (samples == 0)
        return -1;
    // Level arithmetic is unsigned 32-bit on purpose: for a rising edge at
    // level 0 or 1, "below level - 2" holds for every sample.
    const uint32_t level = cs.analogTriggerLevel.load(std::memory_order_relaxed);
    const bool rising = cs.analogTriggerMode == 1;
    uint32_t arm = cs.analogArmState;
    bool armedInBlock = false;
    for (uint32_t i = 0; i < samples; ++i) {
        const bool armed = rising ? arm <= level : arm >= level;
        armedInBlock = armedInBlock || armed;
        // The block's last sample counts only once the matcher was armed in it.
        if (i == samples - 1 && !armedInBlock)
            break;
        const uint32_t a = block[2 * size_t{i} + 1];
        if (armed) {
            if (rising ? a > level : a < level) {
                cs.analogArmState = arm;
                return static_cast<int32_t>(2 * i + 3);
            }
        } else if (rising ? a < level - 2 : a > level + 2) {
            arm = rising ? level - 1 : level + 1;
        }
    }
    cs.analogArmState = arm;
    return -1;
}

} // namespace quelb
