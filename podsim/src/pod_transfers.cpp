// Driver requests reaching a simulated pod: transfers parsed from their
// header, queued per endpoint, served by the running image, aborted or
// cancelled, and completed with the driver's length and status rules.
#include "podsim/sim.h"
#include "descriptors.h"
#include "pod_internal.h"

#include <algorithm>
#include <cstring>

namespace podsim {

using namespace quelb::usb;

uint32_t Pod::request(uint64_t connection, uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                      uint32_t outLength, const std::shared_ptr<AsyncOp> &op, bool overlapped)
{
    // retired is declared before the lock, so behaviours retired by holdCpu during this request
    // are destroyed after the lock is released.
    std::vector<std::unique_ptr<ImageBehaviour>> retired;
    std::lock_guard lock(mutex_);
    const uint32_t result = requestLocked(connection, code, in, inLength, out, outLength, op, overlapped);
    retired = std::move(retired_);
    return result;
}

uint32_t Pod::requestLocked(uint64_t connection, uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                            uint32_t outLength, const std::shared_ptr<AsyncOp> &op, bool overlapped)
{
    // Requests while unplugged or on an old connection fail before anything is logged.
    if (!plugged_ || connection != connection_)
        return kErrorDeviceNotConnected;
    LoggedRequest entry;
    entry.code = code;
    entry.overlapped = overlapped;
    // Requests other than transfers log up to kLoggedDataBytes of their input and are handled by
    // simpleRequest.
    if (!isTransferCode(code)) {
        entry.data.assign(in, in + std::min<size_t>(inLength, kLoggedDataBytes));
        logRequest(std::move(entry));
        return simpleRequest(code, in, inLength, out, outLength, op);
    }
    // The header must fit in the input before it can be read.
    if (inLength < TransferHeader::kSize)
        return kErrorInvalidParameter;
    const TransferHeader header = TransferHeader::read(in);
    Transfer t;
    t.header = in;
    t.op = op;
    // Direct transfers keep their data in the separate out buffer, so bias is 0. The other kinds
    // keep data inside the input after the header, so the completed length also counts the header.
    // Example: dataOffset 32 with 8 bytes moved completes with 40.
    if (code == kDirectTransfer) {
        t.visible = {header.endpointAddress, (header.endpointAddress & 0x80) != 0, out, out ? outLength : 0};
        t.bias = 0;
    } else {
        // The data must start after the header, lie within the input, and the same buffer must
        // serve both directions.
        if (header.dataOffset < TransferHeader::kSize ||
            uint64_t{header.dataOffset} + header.dataLength > inLength || out != in)
            return kErrorInvalidParameter;
        const bool control = code == kControlTransfer;
        const uint8_t endpoint = control ? 0 : header.endpointAddress;
        // Control transfers use endpoint 0 and take their direction from bit 7 of the request
        // type. Bulk transfers take it from bit 7 of the endpoint address.
        const bool deviceToHost = control ? (header.requestType & 0x80) != 0 : (endpoint & 0x80) != 0;
        t.visible = {endpoint, deviceToHost, in + header.dataOffset, header.dataLength};
        t.bias = header.dataOffset;
    }
    entry.endpoint = t.visible.endpoint;
    entry.requestType = header.requestType;
    entry.request = header.request;
    entry.value = header.value;
    entry.index = header.index;
    entry.length = header.length;
    entry.timeoutSeconds = header.timeoutSeconds;
    entry.dataLength = t.visible.length;
    // Only host-to-device data is logged, since an incoming buffer holds nothing yet.
    if (!t.visible.in && t.visible.data)
        entry.data.assign(t.visible.data, t.visible.data + std::min<size_t>(t.visible.length, kLoggedDataBytes));
    logRequest(std::move(entry));

    const bool control = code == kControlTransfer;
    // Request and value are matched only for control transfers. For other transfers they are -1,
    // so a fault filtering on them never matches.
    t.fault = matchFault(code, t.visible.endpoint, control ? header.request : -1, control ? header.value : -1);
    // Refuse fails the call itself without completing op. Fail and Stall complete op with an
    // error. Hold queues the transfer where servable skips it.
    if (t.fault && t.fault->kind == Fault::Kind::Refuse)
        return kErrorGenFailure;
    if (t.fault && t.fault->kind == Fault::Kind::Fail) {
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, 0);
    } else if (t.fault && t.fault->kind == Fault::Kind::Stall) {
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, kUsbStatusStall);
    } else if (t.fault && t.fault->kind == Fault::Kind::Hold) {
        t.held = true;
        queues_[t.visible.endpoint].push_back(std::move(t));
    } else if (control) {
        controlTransfer(t, header);
    } else {
        bulk(std::move(t));
    }
    // Only when spec_ says so does a finished operation return its error directly. Otherwise the
    // caller sees kErrorIoPending and waits on op.
    if (op->done() && spec_.completeAtOnce)
        return op->error();
    return kErrorIoPending;
}

// Writes the status into the header when there is one, then completes op. The reported length is
// bias plus moved on success and 0 on any error.
void Pod::finish(Transfer &t, uint32_t error, uint32_t moved, uint32_t requestStatus, uint32_t usbStatus)
{
    if (t.header)
        TransferHeader::writeStatus(t.header, requestStatus, usbStatus);
    t.op->complete(error, error == kErrorSuccess ? t.bias + moved : 0);
}

// A Short fault caps the bytes moved at its byte count. A UsbStatus fault reports its status
// alongside success.
void Pod::complete(Transfer &t, uint32_t moved)
{
    uint32_t usbStatus = 0;
    if (t.fault && t.fault->kind == Fault::Kind::Short)
        moved = std::min(moved, t.fault->bytes);
    if (t.fault && t.fault->kind == Fault::Kind::UsbStatus)
        usbStatus = t.fault->usbStatus;
    finish(t, kErrorSuccess, moved, 0, usbStatus);
}

bool Pod::endpointPresent(uint8_t address) const
{
    const auto endpoints = endpointsOf(configDescriptorBytes(spec_), altSetting_);
    return std::find(endpoints.begin(), endpoints.end(), address) != endpoints.end();
}

void Pod::bulk(Transfer &&t)
{
    const uint8_t address = t.visible.endpoint;
    // Endpoints absent from the current alternate setting fail at once without being queued.
    if (!endpointPresent(address)) {
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, 0);
        return;
    }
    queues_[address].push_back(std::move(t));
    service(address);
}

void Pod::service(uint8_t address)
{
    // Transfers stay queued until runCpu calls service again.
    if (cpuHeld_ || !behaviour_)
        return; // a held or unknown image answers nothing
    auto &queue = queues_[address];
    // The first status read after runCpu returns kReady. Later reads return status_, which runCpu
    // resets to 0.
    if (address == kStatusEndpoint) {
        while (pending(address)) {
            const uint8_t status = readySent_ ? status_ : kReady;
            readySent_ = true;
            completeIn(address, std::span<const uint8_t>(&status, 1));
        }
        return;
    }
    // Endpoints the image does not serve stall every servable transfer queued on them.
    if (!behaviour_->serves(address)) {
        while (Transfer *t = servable(address)) {
            finish(*t, kErrorGenFailure, 0, kRequestStatusFailed, kUsbStatusStall);
            retire(address, t);
        }
        return;
    }
    // The loop stops when onRequest leaves the queue size unchanged or leaves no behaviour. That
    // keeps a request the image cannot answer yet from spinning forever.
    while (pending(address)) {
        const size_t before = queue.size();
        behaviour_->onRequest(*this, address);
        if (queue.size() == before || !behaviour_)
            break;
    }
}

void Pod::abortPipe(uint8_t address, uint32_t error)
{
    auto found = queues_.find(address);
    if (found == queues_.end())
        return;
    // Only held transfers can outlast an abort, and held is set only together with a Hold fault,
    // so fault is present there.
    auto outlasts = [](const Transfer &t) { return t.held && t.fault->outlastsAbort; };
    for (Transfer &t : found->second)
        if (!outlasts(t))
            finish(t, error, 0, kRequestStatusCancelled, 0);
    // Finished transfers are erased only after the loop so the range being iterated is not changed
    // under it.
    std::erase_if(found->second, [&](const Transfer &t) { return !outlasts(t); });
    if (behaviour_)
        behaviour_->onAbort(*this, address);
}

// Drops the op's transfers from every queue without completing them.
void Pod::cancel(const std::shared_ptr<AsyncOp> &op)
{
    std::lock_guard lock(mutex_);
    for (auto &[address, queue] : queues_)
        std::erase_if(queue, [&](const Transfer &t) { return t.op == op; });
}

// Returns the first transfer in queue order that is not held. Held ones stay in place without
// blocking those behind them.
Pod::Transfer *Pod::servable(uint8_t address)
{
    auto found = queues_.find(address);
    if (found == queues_.end())
        return nullptr;
    for (Transfer &t : found->second)
        if (!t.held)
            return &t;
    return nullptr;
}

void Pod::retire(uint8_t address, Transfer *t)
{
    std::erase_if(queues_[address], [t](const Transfer &queued) { return &queued == t; });
}

PendingTransfer *Pod::pending(uint8_t address)
{
    Transfer *t = servable(address);
    return t ? &t->visible : nullptr;
}

void Pod::completeIn(uint8_t address, std::span<const uint8_t> bytes)
{
    Transfer *t = servable(address);
    if (!t)
        return;
    // At most the transfer's length is copied; excess bytes are dropped and the completion reports
    // the count copied.
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), t->visible.length);
    if (n)
        std::memcpy(t->visible.data, bytes.data(), n);
    complete(*t, n);
    retire(address, t);
}

void Pod::completeOut(uint8_t address)
{
    Transfer *t = servable(address);
    if (!t)
        return;
    // An outgoing transfer always completes with its full length, before any Short fault cap.
    complete(*t, t->visible.length);
    retire(address, t);
}

void Pod::setStatus(uint8_t status) { status_ = status; }

} // namespace podsim
