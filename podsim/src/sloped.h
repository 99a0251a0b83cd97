#pragma once
// Analog sources of known slope, made from a function of time.
#include "podsim/capture.h"

#include <functional>
#include <memory>

namespace podsim {

// `jumpPeriodSeconds` > 0: the voltage may jump at each whole multiple of it.
std::shared_ptr<AnalogSource> slopedFunction(std::function<double(double)> volts, double maxSlope,
                                             double jumpPeriodSeconds = 0);

} // namespace podsim
