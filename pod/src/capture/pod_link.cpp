// The capture engine's link to the current pod: its image download, its
// status and command endpoints, its EEPROM and its sample endpoint.
#include <array>
#include <cstring>
#include <memory>

#include "access/pod_io.h"
#include "capture/capture_link.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"
#include "usb/usb_device.h"

namespace quelb {
namespace {

using usb::Overlapped;
using usb::TransferContext;
using usb::UsbDevice;
using usb::UsbEndpoint;

// A bulk endpoint (0x86 samples, 0x02 patterns) with one overlapped record
// per slot. It holds the device, so the pod object outlives a worker even
// when the pod is closed meanwhile.
class PodSampleStream final : public SampleStream {
public:
    PodSampleStream(std::shared_ptr<UsbDevice> device, UsbEndpoint &endpoint)
        : device_(std::move(device)), endpoint_(endpoint)
    {
    }
    // True while this stream drives that endpoint of that device.
    bool drives(const std::shared_ptr<UsbDevice> &device, const UsbEndpoint &endpoint) const
    {
        return device_ == device && &endpoint_ == &endpoint;
    }

    void abort() override { endpoint_.Abort(); }
    void reset() override { endpoint_.Reset(); }
    void setTransferSize(uint32_t bytes) override { endpoint_.SetTransferSize(bytes); }
    bool begin(uint32_t slot, uint8_t *buffer, uint32_t length) override
    {
        Slot &s = slots_[slot];
        s.buffer = buffer;
        s.length = length;
        s.context = endpoint_.BeginTransfer(buffer, length, s.overlapped);
        return s.context != nullptr;
    }
    bool wait(uint32_t slot, uint32_t ms) override { return endpoint_.WaitTransfer(slots_[slot].overlapped, ms); }
    uint32_t finish(uint32_t slot) override
    {
        Slot &s = slots_[slot];
        uint32_t length = s.length;
        endpoint_.FinishTransfer(s.buffer, length, s.overlapped, s.context, nullptr);
        s.context = nullptr;
        return length;
    }

private:
    struct Slot {
        Overlapped overlapped;
        TransferContext *context = nullptr;
        uint8_t *buffer = nullptr;
        uint32_t length = 0;
    };
    std::shared_ptr<UsbDevice> device_;
    UsbEndpoint &endpoint_;
    std::array<Slot, kTransferSlots> slots_;
};

class CurrentPodLink final : public CaptureLink {
public:
    bool downloadImage(int image) override { return downloadBuiltinImage(image); }

    int readStatus(uint32_t timeoutMs) override
    {
        uint8_t status = 0;
        uint32_t n = 1;
        return transferOn(0x81, &status, n, timeoutMs) && n == 1 ? status : -1;
    }

    void sendCommand(const uint8_t *block, uint32_t length, uint32_t timeoutMs) override
    {
        uint8_t bytes[64] = {};
        length = std::min<uint32_t>(length, sizeof bytes);
        std::memcpy(bytes, block, length);
        transferOn(0x01, bytes, length, timeoutMs);
    }

    void readEeprom(uint32_t address, uint32_t length, uint8_t *buffer) override
    {
        std::memset(buffer, 0, length);
        ReadEEPROM(address, length, buffer);
    }

    SampleStream *sampleStream() override { return streamOn(0x86, samples_); }
    SampleStream *patternStream() override { return streamOn(0x02, pattern_); }

private:
    // One synchronous transfer on an endpoint of the current pod, with its
    // own timeout when one is given.
    static bool transferOn(uint8_t address, uint8_t *bytes, uint32_t &length, uint32_t timeoutMs)
    {
        const auto pod = currentPod();
        UsbEndpoint *ep = pod ? pod->FindEndpoint(address) : nullptr;
        if (!ep) {
            length = 0;
            return false;
        }
        const uint32_t kept = ep->timeoutMs;
        if (timeoutMs)
            ep->timeoutMs = timeoutMs;
        const bool moved = ep->TransferSync(bytes, length);
        ep->timeoutMs = kept;
        return moved;
    }

    SampleStream *streamOn(uint8_t address, std::unique_ptr<PodSampleStream> &stream)
    {
        // While a worker runs it keeps the stream it was started on.
        if (stream && !state().capture.threadFinished.load(std::memory_order_acquire))
            return stream.get();
        auto pod = currentPod();
        UsbEndpoint *ep = pod ? pod->FindEndpoint(address) : nullptr;
        if (!ep) {
            stream.reset();
            return nullptr;
        }
        // A reopened pod has new endpoint objects: never keep a stale one.
        if (!stream || !stream->drives(pod, *ep))
            stream = std::make_unique<PodSampleStream>(std::move(pod), *ep);
        return stream.get();
    }

    std::unique_ptr<PodSampleStream> samples_;
    std::unique_ptr<PodSampleStream> pattern_;
};

} // namespace

CaptureLink &currentPodLink()
{
    // Never destroyed: a worker that did not stop drives one of its streams.
    static CurrentPodLink *const link = new CurrentPodLink;
    return *link;
}

} // namespace quelb
