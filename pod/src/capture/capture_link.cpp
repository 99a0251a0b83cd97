#include "capture/capture_link.h"

#include <atomic>
#include <cstring>

namespace quelb {
namespace {

// Until a pod link is wired in: no pod, so nothing starts and every status
// read reports a missing pod.
class NoPodLink final : public CaptureLink {
public:
    bool downloadImage(int) override { return false; }
    int readStatus(uint32_t) override { return -1; }
    void sendCommand(const uint8_t *, uint32_t) override {}
    void readEeprom(uint32_t, uint32_t length, uint8_t *buffer) override { std::memset(buffer, 0, length); }
    SampleStream *sampleStream() override { return nullptr; }
};

NoPodLink noPod;
std::atomic<CaptureLink *> current{&noPod};

} // namespace

CaptureLink &captureLink() { return *current.load(std::memory_order_acquire); }

void setCaptureLink(CaptureLink *replacement)
{
    current.store(replacement ? replacement : &noPod, std::memory_order_release);
}

} // namespace quelb
