/*
 * Each transfer runs through one block that starts with a TransferHeader (for isochronous
 * endpoints followed by 8-byte packet records), sent to the driver as an overlapped request and
 * read back after completion. A Begin method prepares the block with makeBlock and hands it to
 * issue, which stores it in the caller's Overlapped record; WaitTransfer waits on that record, and
 * FinishTransfer copies out data, statuses and packet records and marks the record finished so the
 * next makeBlock can reuse the block. Buffered transfers carry the data inside the block, while
 * direct ones pass the caller's buffer as the request's output buffer. TransferSync chains the
 * three steps with a timeout and an abort.
 */
#include "usb_endpoint.h"

#include "transfer_header.h"

#include <algorithm>
#include <cstring>

namespace quelb::usb {
namespace {

// After an abort the driver completes the aborted request promptly; this only
// bounds the wait for that completion (never longer than the timeout itself,
// so a short timeout stays short on a pod that ignores aborts).
constexpr uint32_t kAbortDrainMs = 5000;

} // namespace

// Truncates to whole seconds: 0 gives 0, 500 gives 1, 2500 gives 2.
uint32_t timeoutSecondsFor(uint32_t ms)
{
    if (ms == 0)
        return 0;
    if (ms < 1000)
        return 1;
    return ms / 1000;
}

UsbEndpoint::UsbEndpoint(std::shared_ptr<DeviceHandle> h, const uint8_t *d) : handle(std::move(h))
{
    bLength = d[0];
    bDescriptorType = d[1];
    bEndpointAddress = d[2];
    bmAttributes = d[3];
    const uint16_t wMaxPacketSize = readLe16(d + 4);
    // Bits 11-12 of wMaxPacketSize count extra packets per microframe and bits 0-10 give the
    // packet size, so 0x1400 yields 3 packets and a maxPacketSize of 1024 * 3 = 3072.
    packetsPerMicroframe = static_cast<uint16_t>(1 + ((wMaxPacketSize >> 11) & 3));
    maxPacketSize = static_cast<uint16_t>((wMaxPacketSize & 0x7FF) * packetsPerMicroframe);
    bInterval = d[6];
    // Bit 7 of the endpoint address marks an IN endpoint.
    directionIn = (bEndpointAddress & 0x80) ? 1 : 0;
}

bool UsbEndpoint::simpleRequest(uint32_t code, uint8_t *bytes, uint32_t length)
{
    if (!handle)
        return false;
    uint32_t returned = 0;
    // The same bytes serve as the input and the output buffer; the result is false without a
    // handle or on any error code.
    return handle->ioControl(code, bytes, length, bytes, length, returned) == kErrorSuccess;
}

bool UsbEndpoint::Reset()
{
    uint8_t address = bEndpointAddress;
    return simpleRequest(kResetPipe, &address, 1);
}

bool UsbEndpoint::Abort()
{
    uint8_t address = bEndpointAddress;
    return simpleRequest(kAbortPipe, &address, 1);
}

void UsbEndpoint::SetTransferSize(uint32_t size)
{
    // The rounding is done in 64 bits and then clamped, so a size near UINT32_MAX cannot wrap; for
    // example, size 1000 with 512-byte packets becomes 1024.
    uint64_t rounded = size;
    if (maxPacketSize != 0)
        rounded = (rounded + maxPacketSize - 1) / maxPacketSize * maxPacketSize;
    // The record is the endpoint address byte followed by the size as little-endian 32 bits; the
    // request's result is not reported.
    uint8_t record[5];
    record[0] = bEndpointAddress;
    writeLe32(record + 1, static_cast<uint32_t>(std::min<uint64_t>(rounded, UINT32_MAX)));
    simpleRequest(kSetTransferSize, record, sizeof record);
}

TransferContext *UsbEndpoint::issue(uint32_t code, Overlapped &overlapped, std::shared_ptr<AsyncOp> op,
                                    uint8_t *out, uint32_t outLength)
{
    // A different request that this record still tracks and that has not completed is cancelled
    // before the record forgets it.
    if (overlapped.op && overlapped.op != op && !overlapped.finished && !overlapped.op->done())
        handle->cancel(overlapped.op);
    // The event is reset before issuing, so an earlier signal is not mistaken for this request's
    // completion.
    overlapped.event->reset();
    overlapped.op = std::move(op);
    overlapped.finished = false;
    uint8_t *block = overlapped.op->block.data();
    const uint32_t size = static_cast<uint32_t>(overlapped.op->block.size());
    // Without a caller buffer, the block is both input and output, which is how buffered transfers
    // get their data and statuses back.
    if (!out) {
        out = block;
        outLength = size;
    }
    lastError = handle->ioControlOverlapped(code, block, size, out, outLength, overlapped.op);
    // WaitTransfer and TransferSync branch on this value: success means the request completed at
    // once, pending means it is running, and anything else means it failed to start.
    overlapped.beginError = lastError;
    return overlapped.op.get();
}

std::shared_ptr<AsyncOp> UsbEndpoint::makeBlock(const Overlapped &overlapped, const TransferHeader &header,
                                                size_t size, const uint8_t *data, uint32_t length) const
{
    std::shared_ptr<AsyncOp> op;
    // A finished op is rearmed and reused; otherwise a new op is made that shares the record's
    // event.
    if (overlapped.op && overlapped.finished) {
        op = overlapped.op; // its block keeps its memory: no allocation while streaming
        op->rearm();
    } else {
        op = std::make_shared<AsyncOp>(overlapped.event);
    }
    // The block is cleared to zeros before the header and data are written, so stale bytes from a
    // reused block never reach the driver.
    op->block.assign(size, 0);
    header.write(op->block.data());
    if (length)
        std::memcpy(op->block.data() + header.dataOffset, data, length);
    return op;
}

TransferContext *UsbEndpoint::BeginBufferedTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    if (!handle)
        return nullptr;
    TransferHeader header;
    header.endpointAddress = bEndpointAddress;
    header.dataOffset = TransferHeader::kSize;
    header.dataLength = length;
    // The sum is formed in size_t, so a length near UINT32_MAX cannot wrap the block size.
    auto op = makeBlock(overlapped, header, TransferHeader::kSize + size_t{length}, buffer, length);
    return issue(kBufferedTransfer, overlapped, std::move(op), nullptr, 0);
}

TransferContext *UsbEndpoint::BeginDirectTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    if (!handle)
        return nullptr;
    TransferHeader header;
    header.endpointAddress = bEndpointAddress;
    // The block holds only the header, and the caller's buffer goes to the driver as the output
    // buffer.
    auto op = makeBlock(overlapped, header, TransferHeader::kSize, nullptr, 0);
    return issue(kDirectTransfer, overlapped, std::move(op), buffer, length);
}

bool UsbEndpoint::WaitTransfer(Overlapped &overlapped, uint32_t ms)
{
    if (!overlapped.op)
        return false;
    // A request that completed while being issued needs no wait, and one that failed to start
    // never signals.
    if (overlapped.beginError == kErrorSuccess)
        return true;
    if (overlapped.beginError != kErrorIoPending)
        return false;
    if (overlapped.op->done())
        return true;
    return overlapped.event->wait(ms);
}

bool UsbEndpoint::FinishTransfer(uint8_t *buffer, uint32_t &length, Overlapped &overlapped,
                                 TransferContext *context, uint8_t *packetRecords)
{
    // This refuses a null context, a context that is not this record's current one, or a record
    // that was already finished, so one transfer cannot be finished twice; length is set to 0.
    if (!context || overlapped.op.get() != context || overlapped.finished) {
        length = 0;
        return false;
    }
    uint32_t reported = 0;
    uint32_t error = 0;
    const bool completed = getOverlappedResult(overlapped, reported, error);
    // A request that is still running is withdrawn, so the driver never
    // writes into a block or buffer the caller already considers free.
    if (!overlapped.op->done() && handle)
        handle->cancel(overlapped.op);
    const uint8_t *block = context->block.data();
    // The header is read back from the block because the driver fills in the status fields there.
    const TransferHeader header = TransferHeader::read(block);
    const uint32_t room = header.dataOffset ? header.dataLength : length;
    // The reported count includes the header region; for example, a buffered transfer reporting
    // dataOffset + 100 bytes moved 100, capped by dataLength, or by the caller's length when the
    // header has no data offset.
    uint32_t moved = reported > header.dataOffset ? reported - header.dataOffset : 0;
    moved = std::min(moved, room);
    length = moved;
    bytesTransferred = moved;
    requestStatus = header.requestStatus;
    usbStatus = header.usbStatus;
    // Only buffered IN transfers need their data copied out of the block, and the copy is checked
    // against the block's real size.
    if (directionIn && !directTransfer && moved && header.dataOffset &&
        header.dataOffset + static_cast<uint64_t>(moved) <= context->block.size())
        std::memcpy(buffer, block + header.dataOffset, moved);
    if (packetRecords && moved > 0 && header.packetRecordLength &&
        header.packetRecordOffset + static_cast<uint64_t>(header.packetRecordLength) <= context->block.size())
        std::memcpy(packetRecords, block + header.packetRecordOffset, header.packetRecordLength);
    overlapped.finished = true;
    // Success requires a completed request and zero request and USB statuses.
    return completed && requestStatus == 0 && usbStatus == 0;
}

bool UsbEndpoint::TransferSync(uint8_t *buffer, uint32_t &length, uint8_t *packetRecords)
{
    // The record is local, so FinishTransfer must always run below to withdraw a still-running
    // request before the record goes out of scope.
    Overlapped overlapped;
    TransferContext *context = BeginTransfer(buffer, length, overlapped);
    if (!context) {
        length = 0;
        return false;
    }
    bool waited = false;
    if (overlapped.beginError == kErrorSuccess) {
        waited = true;
    } else if (overlapped.beginError == kErrorIoPending) {
        if (overlapped.event->wait(timeoutMs)) {
            waited = true;
        } else {
            // On timeout the pipe is aborted and the completion awaited again for at most
            // min(5000, timeoutMs) ms; with a 200 ms timeout that is 200 ms.
            Abort();
            overlapped.event->wait(std::min(kAbortDrainMs, timeoutMs));
        }
    }
    const bool finished = FinishTransfer(buffer, length, overlapped, context, packetRecords);
    // A start error other than pending leaves waited false, so the call fails even if
    // FinishTransfer reads zero statuses.
    return waited && finished;
}

TransferContext *BulkEndpoint::BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    // directTransfer starts as 1, so the direct path is used unless a caller clears it.
    return directTransfer ? BeginDirectTransfer(buffer, length, overlapped)
                          : BeginBufferedTransfer(buffer, length, overlapped);
}

TransferContext *InterruptEndpoint::BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    return directTransfer ? BeginDirectTransfer(buffer, length, overlapped)
                          : BeginBufferedTransfer(buffer, length, overlapped);
}

uint32_t IsoEndpoint::packetCount(uint32_t length) const
{
    if (maxPacketSize == 0)
        return 0;
    // Rounds up to whole packets, so 1000 bytes with 512-byte packets gives 2; a zero packet size
    // gives 0, which makes both isochronous Begin methods refuse.
    return (length + maxPacketSize - 1) / maxPacketSize;
}

TransferContext *IsoEndpoint::BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    return directTransfer ? BeginDirectTransfer(buffer, length, overlapped)
                          : BeginBufferedTransfer(buffer, length, overlapped);
}

TransferContext *IsoEndpoint::BeginBufferedTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    const uint32_t packets = packetCount(length);
    if (!handle || packets == 0)
        return nullptr;
    // Each packet gets an 8-byte record; 2 packets place the data at kSize + 16.
    const uint32_t records = 8 * packets;
    TransferHeader header;
    header.endpointAddress = bEndpointAddress;
    header.packetRecordOffset = TransferHeader::kSize;
    header.packetRecordLength = records;
    header.dataOffset = TransferHeader::kSize + records;
    header.dataLength = length;
    auto op = makeBlock(overlapped, header, size_t{header.dataOffset} + length, buffer, length);
    return issue(kBufferedTransfer, overlapped, std::move(op), nullptr, 0);
}

TransferContext *IsoEndpoint::BeginDirectTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    const uint32_t packets = packetCount(length);
    if (!handle || packets == 0)
        return nullptr;
    const uint32_t records = 8 * packets;
    TransferHeader header;
    header.endpointAddress = bEndpointAddress;
    header.packetRecordOffset = TransferHeader::kSize;
    header.packetRecordLength = records;
    // The block holds the header and packet records only, and the data goes straight through the
    // caller's buffer.
    auto op = makeBlock(overlapped, header, TransferHeader::kSize + size_t{records}, nullptr, 0);
    return issue(kDirectTransfer, overlapped, std::move(op), buffer, length);
}

ControlEndpoint::ControlEndpoint(std::shared_ptr<DeviceHandle> h, const uint8_t *descriptor)
    : UsbEndpoint(std::move(h), descriptor)
{
    // Clearing directTransfer lets FinishTransfer copy IN data out of the block, since control
    // transfers always carry their data in it.
    directTransfer = 0;
}

TransferContext *ControlEndpoint::BeginTransfer(uint8_t *buffer, uint32_t length, Overlapped &overlapped)
{
    if (!handle)
        return nullptr;
    // The header's length field is 16 bits: a longer control transfer would
    // announce fewer bytes than it carries.
    if (length > 0xFFFF) {
        lastError = kErrorInvalidParameter;
        return nullptr;
    }
    TransferHeader header;
    // Bit 7 is direction, bits 5-6 are type and bits 0-4 are recipient; the defaults (vendor,
    // device) with IN give 64 | 0 | 128 = 0xC0.
    header.requestType = static_cast<uint8_t>(((requestType * 32) & 0x7F) | (recipient & 0x1F) | (direction * 128));
    header.request = request;
    header.value = value;
    header.index = index;
    header.length = static_cast<uint16_t>(length);
    header.timeoutSeconds = timeoutSecondsFor(timeoutMs);
    header.dataOffset = TransferHeader::kSize;
    header.dataLength = length;
    auto op = makeBlock(overlapped, header, TransferHeader::kSize + size_t{length}, buffer, length);
    // directionIn follows the request so FinishTransfer copies data back only for reads.
    directionIn = direction ? 1 : 0;
    return issue(kControlTransfer, overlapped, std::move(op), nullptr, 0);
}

bool ControlEndpoint::Read(uint8_t *buffer, uint32_t &length)
{
    // direction must be set before TransferSync, because BeginTransfer builds the request-type
    // byte from it.
    direction = 1;
    return TransferSync(buffer, length);
}

bool ControlEndpoint::Write(uint8_t *buffer, uint32_t &length)
{
    direction = 0;
    return TransferSync(buffer, length);
}

} // namespace quelb::usb
