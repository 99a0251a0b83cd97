#pragma once
// What the parts of the pod model share beyond the Pod class.
#include "usb/platform.h"

#include <cstdint>

namespace podsim {

constexpr uint8_t kStatusEndpoint = 0x81;
constexpr uint8_t kReady = 0x55;
constexpr uint8_t kRamLoadRequest = 0xA0;

inline bool isTransferCode(uint32_t code)
{
    using namespace quelb::usb;
    return code == kControlTransfer || code == kBufferedTransfer || code == kDirectTransfer;
}

} // namespace podsim
