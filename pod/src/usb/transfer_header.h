#pragma once
// The 38-byte header that leads every transfer request to the driver
// (little-endian, packed). Written and read with explicit byte stores, never
// by casting a struct over the bytes.
#include <cstdint>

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

// Little-endian helpers shared by the layer and its backends.
inline uint16_t readLe16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void writeLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace quelb::usb
