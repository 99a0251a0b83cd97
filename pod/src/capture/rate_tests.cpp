// Rate tests: a short capture of their own at one rate, a wait, and the
// pod's word on whether the stream broke; and an averaged analog reading.
#include "quelbpod/quelbpod.h"

#include <memory>

#include "clock.h"
#include "library_state.h"
#include "ratecodes.h"

using namespace quelb;

namespace {

constexpr uint32_t kTestWaitMs = 5000;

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
    for (const uint8_t rate : numtext::kRateCodes) // fastest first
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

uint32_t GetAnalogAverageCount(uint32_t channel)
{
    if (channel != 1 && channel != 2)
        return 0;
    constexpr uint32_t kSamples = 131072;
    constexpr uint32_t kPollMs = 500;
    constexpr uint32_t kGiveUpMs = 10000;
    // The blocks made here are freed again: the current buffers go back to
    // what they were, so nothing points at a freed block afterwards.
    BufferState &buffers = state().buffers;
    uint8_t *const remembered = buffers.bufferStart.load();
    uint8_t *const rememberedScope = buffers.scopeBufferStart.load();
    const uint32_t rememberedCapacity = buffers.capacity.load();
    auto restore = [&] {
        buffers.bufferStart.store(remembered);
        buffers.scopeBufferStart.store(rememberedScope);
        buffers.capacity.store(rememberedCapacity);
    };
    uint8_t *samples = MakeBuffer16(kSamples);
    uint8_t *analog = MakeBufferScope(kSamples);
    uint8_t everySample[2] = {0, 0};
    uint32_t result = 0;
    if (samples && analog &&
        StartCaptureMSO(channel == 1 ? 3 : 2, 0, 0, 17, 2, everySample, 1, samples, analog, kSamples, kSamples) == 1) {
        uint8_t status = 0, running = 1;
        bool complete = false;
        for (uint32_t waited = 0; waited < kGiveUpMs && !complete; waited += kPollMs) {
            quelb::clock().sleepMs(kPollMs);
            CaptureStatus(&status, &running, nullptr, nullptr, nullptr, nullptr, nullptr);
            complete = running == 0 || status != 0;
        }
        StopCaptureMSO();
        if (complete) {
            double sum = 0;
            for (uint32_t i = 0; i < kSamples; ++i)
                sum += analog[i];
            result = static_cast<uint32_t>(sum / kSamples * 1048576);
        }
    }
    DeleteBuffer(samples);
    DeleteBuffer(analog);
    restore();
    return result;
}

int32_t SpeedTest(void) { return fastestPassing(TestIt); }

int32_t SpeedTest16(void) { return fastestPassing(TestIt16); }

} // extern "C"
