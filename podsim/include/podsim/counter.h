#pragma once
// The frequency generator's images ("counter.bix" .. "counter5.bix", kind
// Counter, variant = set): the image drives all eight lines with square
// waves, signal n at the set's signal-0 frequency divided by 2^n.
#include "podsim/capture.h"

#include <memory>
#include <vector>

namespace podsim {

// Signal 0's frequency of a set, 0 for a variant without one.
double counterSetHertz(uint8_t variant);
// The eight waves the pod's running counter image drives, signal 0 first, as
// edge sources (for example for another pod's inputs); empty when no counter
// image runs.
std::vector<std::shared_ptr<EdgeSource>> counterWaves(const Pod &pod);

} // namespace podsim
