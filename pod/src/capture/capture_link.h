#pragma once
// What the capture engine needs from the pod: the image download, the status
// byte, command blocks, EEPROM reads and the sample endpoint with its 32
// overlapped reads. The library's link goes to the current pod; tests may
// install their own.
#include <cstdint>

namespace quelb {

// The sample endpoint (0x86) with one overlapped read per transfer slot.
// abort() may be called from another thread than the one driving the reads:
// it ends every read still queued on the endpoint.
class SampleStream {
public:
    virtual ~SampleStream() = default;
    virtual void abort() = 0;
    virtual void reset() = 0;
    virtual void setTransferSize(uint32_t bytes) = 0;
    // Queues a read of `length` bytes into `buffer`; false when it could not be queued.
    virtual bool begin(uint32_t slot, uint8_t *buffer, uint32_t length) = 0;
    // Waits up to `ms` for the slot's read; true once it has completed.
    virtual bool wait(uint32_t slot, uint32_t ms) = 0;
    // Takes the completed read's result: the bytes delivered.
    virtual uint32_t finish(uint32_t slot) = 0;
};

class CaptureLink {
public:
    virtual ~CaptureLink() = default;
    // Downloads one of the built-in images (numbered as the image table does).
    virtual bool downloadImage(int image) = 0;
    // Reads one status byte from endpoint 0x81; -1 when none came within `timeoutMs`
    // (0 = the endpoint's own timeout).
    virtual int readStatus(uint32_t timeoutMs) = 0;
    // Sends one command block on endpoint 0x01; the result is not needed.
    // `timeoutMs` bounds the whole send (0 = the endpoint's own timeout).
    virtual void sendCommand(const uint8_t *block, uint32_t length, uint32_t timeoutMs = 0) = 0;
    // Reads EEPROM bytes (zeroes when the pod does not answer).
    virtual void readEeprom(uint32_t address, uint32_t length, uint8_t *buffer) = 0;
    // The sample endpoint of the current pod, or nullptr when there is none.
    virtual SampleStream *sampleStream() = 0;
    // The pattern endpoint (0x02) of the current pod, with one overlapped
    // write per transfer slot; nullptr when there is none.
    virtual SampleStream *patternStream() { return nullptr; }
};

CaptureLink &captureLink();
// The link to the library's current pod.
CaptureLink &currentPodLink();
// Installs a link for tests; nullptr restores the library's own.
void setCaptureLink(CaptureLink *replacement);

} // namespace quelb
