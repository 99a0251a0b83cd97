#pragma once
// The PWM image of the simulated pod ("pwm.bix"): each 8-byte transfer on
// 0x01 is the eight duties (0 to 255), signal 0 first. The image drives all
// eight lines; each line's recorded level is its average rounded to a level
// (high from duty 128 on), since the pod time does not follow the pulses.
#include "podsim/sim.h"

#include <cstdint>
#include <vector>

namespace podsim {

// The duties the PWM image of `pod` received since it last started, oldest first.
std::vector<PwmDuties> pwmDutiesReceived(const Pod &pod);

} // namespace podsim
