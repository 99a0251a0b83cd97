#pragma once
// The pod's USB descriptors as the simulated device returns them.
#include "podsim/sim.h"

#include <vector>

namespace podsim {

std::vector<uint8_t> deviceDescriptorBytes(const DeviceSpec &spec);
std::vector<uint8_t> configDescriptorBytes(const DeviceSpec &spec);
// Empty when the device has no such string.
std::vector<uint8_t> stringDescriptorBytes(const DeviceSpec &spec, uint8_t index);
// Endpoint addresses of an alternate setting, read with bounds checks.
std::vector<uint8_t> endpointsOf(const std::vector<uint8_t> &config, uint8_t altSetting);

} // namespace podsim
