// Requests without a data stage (versions, alternate setting, pipes,
// transfer sizes, driver texts) and control transfers on endpoint 0.
#include "podsim/sim.h"
#include "descriptors.h"
#include "pod_internal.h"

#include <algorithm>
#include <cstring>

namespace podsim {

using namespace quelb::usb;

uint32_t Pod::simpleRequest(uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out, uint32_t outLength,
                            const std::shared_ptr<AsyncOp> &op)
{
    // A Refuse fault fails the call itself without completing op. Any other matching fault
    // completes op with a failure.
    const auto fault = matchFault(code, -1, -1, -1);
    if (fault && fault->kind == Fault::Kind::Refuse)
        return kErrorGenFailure;
    // Copies at most outLength bytes and reports that count.
    auto answer = [&](std::span<const uint8_t> bytes) {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), outLength);
        if (n)
            std::memcpy(out, bytes.data(), n);
        op->complete(kErrorSuccess, n);
    };
    if (fault) {
        op->complete(kErrorGenFailure, 0);
    } else if (code == kGetDriverVersion || code == kGetUsbStackVersion) {
        // Without a driver version in the spec, this request fails.
        if (code == kGetDriverVersion && !spec_.driverVersion) {
            op->complete(kErrorGenFailure, 0);
        } else {
            uint8_t bytes[4];
            writeLe32(bytes, code == kGetDriverVersion ? *spec_.driverVersion : 0x00020000);
            answer(bytes);
        }
    } else if (code == kGetAltSetting) {
        answer(std::span<const uint8_t>(&altSetting_, 1));
    } else if (code == kSetAltSetting && inLength >= 1 && in[0] <= 1) {
        if (in[0] != altSetting_) {
            for (auto &[address, queue] : queues_)
                abortPipe(address, kErrorOperationAborted);
            altSetting_ = in[0];
        }
        op->complete(kErrorSuccess, 0);
    } else if (code == kGetDeviceAddress) {
        // Gives addresses 2 to 121. For example, connection 1 gives 3.
        const uint8_t address = static_cast<uint8_t>(2 + connection_ % 120);
        answer(std::span<const uint8_t>(&address, 1));
    } else if (code == kGetPowerState) {
        answer(std::span<const uint8_t>(&powerState_, 1));
    } else if (code == kSetPowerState && inLength >= 4) {
        powerState_ = static_cast<uint8_t>(readLe32(in));
        op->complete(kErrorSuccess, 0);
    } else if ((code == kResetPipe || code == kAbortPipe) && inLength >= 1) {
        if (code == kAbortPipe)
            abortPipe(in[0], kErrorOperationAborted);
        op->complete(kErrorSuccess, 0);
    } else if ((code == kGetTransferSize || code == kSetTransferSize) && inLength >= 5) {
        uint8_t record[5];
        std::memcpy(record, in, 5);
        if (code == kSetTransferSize)
            transferSizes_[record[0]] = readLe32(record + 1);
        writeLe32(record + 1, transferSizes_[record[0]]);
        answer(record);
    } else if (code == kGetDriverText || code == kGetDriverText2) {
        const std::string text = code == kGetDriverText ? "quelb simulated pod driver" : "simulated bus";
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        answer(bytes);
    } else if (code == kPortRequest1 || code == kPortRequest2) {
        op->complete(kErrorSuccess, 0);
    } else {
        // Unknown codes, and known codes with too short an input, return here without completing
        // op.
        return kErrorInvalidParameter;
    }
    // Successful requests always report pending. A failure is returned at once only when the spec
    // asks for immediate completion.
    return op->done() && op->error() != kErrorSuccess && spec_.completeAtOnce ? op->error() : kErrorIoPending;
}

void Pod::controlTransfer(Transfer &t, const TransferHeader &header)
{
    const ControlSetup setup{header.requestType, header.request, header.value, header.index, header.length};
    std::span<uint8_t> data(t.visible.data, t.visible.length);
    // Bits 5-6 of the request type give the kind: 0 is standard and 2 is vendor.
    const int type = (setup.requestType >> 5) & 3;
    uint32_t moved = 0;
    bool served = false;
    if (type == 0) {
        served = standardRequest(setup, data, moved);
    } else if (type == 2 && setup.request == kRamLoadRequest) {
        if (t.visible.in) {
            served = uint64_t{setup.value} + data.size() <= ram_.size();
            if (served)
                std::memcpy(data.data(), ram_.data() + setup.value, data.size());
        } else {
            served = ramWrite(setup.value, data);
        }
        moved = served ? static_cast<uint32_t>(data.size()) : 0;
    } else if (type == 2 && behaviour_ && !cpuHeld_) {
        served = behaviour_->onVendorRequest(*this, setup, data, moved);
        moved = std::min<uint32_t>(moved, static_cast<uint32_t>(data.size()));
    }
    // An unserved request fails the transfer with a stall.
    if (served)
        complete(t, moved);
    else
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, kUsbStatusStall);
}

bool Pod::standardRequest(const ControlSetup &setup, std::span<uint8_t> data, uint32_t &moved)
{
    std::vector<uint8_t> answer;
    // GET_DESCRIPTOR takes the descriptor type in the high byte of value and the index in the low
    // byte. The configuration descriptor answers only index 0.
    if (setup.requestType == 0x80 && setup.request == 6) {
        const uint8_t type = static_cast<uint8_t>(setup.value >> 8);
        const uint8_t index = static_cast<uint8_t>(setup.value);
        if (type == 1)
            answer = deviceDescriptorBytes(spec_);
        else if (type == 2 && index == 0)
            answer = configDescriptorBytes(spec_);
        else if (type == 3)
            answer = stringDescriptorBytes(spec_, index);
    } else if (setup.requestType == 0x81 && setup.request == 10) {
        // The interface request returns the current alternate setting, and the device status
        // request returns two zero bytes.
        answer = {altSetting_};
    } else if (setup.requestType == 0x80 && setup.request == 0) {
        answer = {0, 0};
    }
    // Unknown requests and missing descriptors both leave answer empty and end in a stall.
    if (answer.empty())
        return false;
    // The answer is cut to the host's buffer. For example, a 9-byte request for the configuration
    // returns just the header, whose total length tells the host how much to ask for next.
    moved = static_cast<uint32_t>(std::min(answer.size(), data.size()));
    std::memcpy(data.data(), answer.data(), moved);
    return true;
}

} // namespace podsim
