#pragma once
// The 38-byte header that leads every transfer request to the driver
// (little-endian, packed). Written and read with explicit byte stores, never
// by casting a struct over the bytes.
#include <cstdint>

#include "little_endian.h"

namespace quelb::usb {

struct TransferHeader {
    static constexpr uint32_t kSize = 38;

    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    uint32_t timeoutSeconds = 0;
    uint8_t reserved = 0;
    uint8_t endpointAddress = 0;
    uint32_t requestStatus = 0;
    uint32_t usbStatus = 0;
    uint32_t packetRecordOffset = 0;
    uint32_t packetRecordLength = 0;
    uint32_t dataOffset = 0;
    uint32_t dataLength = 0;

    // `bytes` must hold at least kSize bytes.
    void write(uint8_t *bytes) const;
    static TransferHeader read(const uint8_t *bytes);
    // Rewrites only the two status words, as the driver does on completion.
    static void writeStatus(uint8_t *bytes, uint32_t requestStatus, uint32_t usbStatus);
};

// The layer and its backends read and write its fields with these.
using quelb::readLe16;
using quelb::readLe32;
using quelb::writeLe16;
using quelb::writeLe32;

} // namespace quelb::usb
