#pragma once
// Endpoint objects of the device-access layer: each moves data through the
// driver with synchronous or overlapped transfers led by a TransferHeader.
// One endpoint object is driven by one thread at a time; the overlapped
// records (and so each transfer's result) belong to the caller.
#include "platform.h"
#include "transfer_header.h"

#include <cstdint>
#include <memory>

namespace quelb::usb {

// The header block of one transfer in flight (owned by its Overlapped record).
using TransferContext = AsyncOp;

class UsbEndpoint {
public:
    static constexpr uint32_t kDefaultTimeoutMs = 10000;

    // From a 7-byte endpoint descriptor.
    UsbEndpoint(std::shared_ptr<DeviceHandle> handle, const uint8_t *descriptor);
    virtual ~UsbEndpoint() = default;
    UsbEndpoint(const UsbEndpoint &) = delete;
    UsbEndpoint &operator=(const UsbEndpoint &) = delete;

    bool Reset();
    bool Abort();
    void SetTransferSize(uint32_t size);

    virtual TransferContext *BeginDirectTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped);
    virtual TransferContext *BeginBufferedTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped);
    virtual TransferContext *BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) = 0;
    // Waits on the transfer last begun on this record (never on another's).
    bool WaitTransfer(Overlapped &overlapped, uint32_t ms);
    // Takes the transfer's result without waiting (withdrawing it when it
    // still runs); its context then serves the next transfer on the record.
    virtual bool FinishTransfer(uint8_t *buffer, uint32_t &length, Overlapped &overlapped,
                                TransferContext *context, uint8_t *packetRecords);
    bool TransferSync(uint8_t *buffer, uint32_t &length, uint8_t *packetRecords = nullptr);

    std::shared_ptr<DeviceHandle> handle;
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint8_t bEndpointAddress = 0;
    uint8_t bmAttributes = 0;
    uint16_t maxPacketSize = 0;
    uint16_t packetsPerMicroframe = 0;
    uint8_t bInterval = 0;
    uint32_t timeoutMs = kDefaultTimeoutMs;
    uint32_t requestStatus = 0;    // of the last finished transfer
    uint32_t usbStatus = 0;        // of the last finished transfer
    uint32_t bytesTransferred = 0; // by the last finished transfer
    uint32_t lastError = 0;        // left by the last begun transfer
    uint8_t directionIn = 0;
    uint32_t directTransfer = 1;

protected:
    // A cleared block of `size` bytes with the header and `length` bytes of
    // data at the header's data offset.
    std::shared_ptr<AsyncOp> makeBlock(const Overlapped &overlapped, const TransferHeader &header,
                                       size_t size, const uint8_t *data, uint32_t length) const;
    // Issues an overlapped request for a prepared block; the context or null.
    TransferContext *issue(uint32_t code, Overlapped &overlapped, std::shared_ptr<AsyncOp> op,
                           uint8_t *out, uint32_t outLength);
    bool simpleRequest(uint32_t code, uint8_t *bytes, uint32_t length);
};

class ControlEndpoint final : public UsbEndpoint {
public:
    ControlEndpoint(std::shared_ptr<DeviceHandle> handle, const uint8_t *descriptor);
    TransferContext *BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) override;
    bool Read(uint8_t *buffer, uint32_t &length);
    bool Write(uint8_t *buffer, uint32_t &length);

    uint32_t recipient = 0;   // 0 = device
    uint32_t requestType = 2; // 2 = vendor
    uint32_t direction = 0;   // 0 = OUT, 1 = IN
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
};

class BulkEndpoint final : public UsbEndpoint {
public:
    using UsbEndpoint::UsbEndpoint;
    TransferContext *BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) override;
};

class InterruptEndpoint final : public UsbEndpoint {
public:
    using UsbEndpoint::UsbEndpoint;
    TransferContext *BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) override;
};

class IsoEndpoint final : public UsbEndpoint {
public:
    using UsbEndpoint::UsbEndpoint;
    TransferContext *BeginDirectTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) override;
    TransferContext *BeginBufferedTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) override;
    TransferContext *BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped) override;

private:
    uint32_t packetCount(uint32_t length) const;
};

// Control-transfer timeout as the header carries it: whole seconds, at least
// 1 for any non-zero time.
uint32_t timeoutSecondsFor(uint32_t ms);

} // namespace quelb::usb
