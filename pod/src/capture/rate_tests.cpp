// Rate tests: a short capture of their own at one rate, a wait, and the
// pod's word on whether the stream broke.
#include "quelbpod/quelbpod.h"

#include <memory>

#include "clock.h"
#include "library_state.h"

using namespace quelb;

namespace {

constexpr uint32_t kTestWaitMs = 5000;
constexpr uint8_t kRatesFastestFirst[] = {247, 167, 127, 87, 67, 47, 37, 27, 17};

// Temporary blocks of a rate test. A worker that could not be stopped may
// still write into them, so they are then left allocated.
class TestBlocks {
public:
    explicit TestBlocks(size_t bytes) : block_(std::make_unique<uint8_t[]>(bytes)) {}
    ~TestBlocks()
    {
        if (!state().capture.threadFinished.load(std::memory_order_acquire))
            (void)block_.release();
    }
    uint8_t *get() { return block_.get(); }

private:
    std::unique_ptr<uint8_t[]> block_;
};

int32_t fastestPassing(int32_t (*test)(uint8_t))
{
    for (uint8_t rate : kRatesFastestFirst)
        if (test(rate) == rate)
            return rate;
    return 0;
}

} // namespace

extern "C" {

int32_t TestIt(uint8_t rateCode)
{
    BufferState &buffers = state().buffers;
    uint8_t *const remembered = buffers.bufferStart.load();
    TestBlocks samples(262144);
    uint8_t pattern[10] = {};
    if (StartCapture(rateCode, 2, pattern, -1, samples.get(), 65536, 32768) == 0)
        return 0;
    quelb::clock().sleepMs(kTestWaitMs);
    const int32_t status = CaptureStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    StopCapture();
    buffers.bufferStart.store(remembered);
    return status == 0 ? rateCode : 0;
}

int32_t TestIt16(uint8_t rateCode)
{
    BufferState &buffers = state().buffers;
    uint8_t *const remembered = buffers.bufferStart.load();
    uint8_t *const rememberedScope = buffers.scopeBufferStart.load();
    TestBlocks samples(524288);
    TestBlocks analog(524288);
    uint8_t pattern[10] = {};
    if (StartCapture16Bit(3, 0, 128, rateCode, 2, pattern, -1, samples.get(), analog.get(), 131072, 65536) == 0)
        return 0;
    quelb::clock().sleepMs(kTestWaitMs);
    const int32_t status = CaptureStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    StopCapture16();
    buffers.bufferStart.store(remembered);
    buffers.scopeBufferStart.store(rememberedScope);
    return status == 0 ? rateCode : 0;
}

int32_t SpeedTest(void) { return fastestPassing(TestIt); }

int32_t SpeedTest16(void) { return fastestPassing(TestIt16); }

} // extern "C"
