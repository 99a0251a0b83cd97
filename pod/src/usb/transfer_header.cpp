/*
 * Serialises TransferHeader to and from its 38-byte little-endian layout, one field at a time at
 * fixed offsets. The last field ends at byte 34 + 4 = 38. write and read mirror each other, so
 * reading what write produced gives back the same field values.
 */
#include "transfer_header.h"

namespace quelb::usb {

void TransferHeader::write(uint8_t *b) const
{
    b[0] = requestType;
    b[1] = request;
    writeLe16(b + 2, value);
    writeLe16(b + 4, index);
    writeLe16(b + 6, length);
    writeLe32(b + 8, timeoutSeconds);
    b[12] = reserved;
    b[13] = endpointAddress;
    writeLe32(b + 14, requestStatus);
    writeLe32(b + 18, usbStatus);
    writeLe32(b + 22, packetRecordOffset);
    writeLe32(b + 26, packetRecordLength);
    writeLe32(b + 30, dataOffset);
    writeLe32(b + 34, dataLength);
}

TransferHeader TransferHeader::read(const uint8_t *b)
{
    TransferHeader h;
    h.requestType = b[0];
    h.request = b[1];
    h.value = readLe16(b + 2);
    h.index = readLe16(b + 4);
    h.length = readLe16(b + 6);
    h.timeoutSeconds = readLe32(b + 8);
    h.reserved = b[12];
    h.endpointAddress = b[13];
    h.requestStatus = readLe32(b + 14);
    h.usbStatus = readLe32(b + 18);
    h.packetRecordOffset = readLe32(b + 22);
    h.packetRecordLength = readLe32(b + 26);
    h.dataOffset = readLe32(b + 30);
    h.dataLength = readLe32(b + 34);
    return h;
}

// Only bytes 14..21 change; the rest of the header and any data after it stay untouched.
void TransferHeader::writeStatus(uint8_t *b, uint32_t requestStatus, uint32_t usbStatus)
{
    writeLe32(b + 14, requestStatus);
    writeLe32(b + 18, usbStatus);
}

} // namespace quelb::usb
