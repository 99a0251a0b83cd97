/*
 * Runs the pulse counter. StartPulseCounting checks that no worker is left, loads the
 * internal-clock image, waits for the pod, arms the shared edge counter with the gate and sends a
 * two-byte start block. The worker that LaunchAndStart runs then hands each block it reads to
 * countBlock, which feeds that same counter. StopPulseCounting clears the running flag and waits
 * for the worker, so the counts stay readable afterwards.
 */
#include "pulses/pulse_count.h"

#include "capture/capture_control.h"
#include "capture/capture_threads.h"

#include <array>

namespace quelb::pulses {
namespace {

constexpr int kInternalClockImage = 1;
constexpr uint32_t kReadOverdueMs = 500;

void countBlock(LibraryState &, uint8_t *block, uint32_t bytes) { edgeCounter().count({block, bytes}); }

int PulseCountThread(LibraryState &ls, SampleStream &stream)
{
    return RunBlockWorker(ls, stream, countBlock, kReadOverdueMs);
}

} // namespace

EdgeCounter &edgeCounter()
{
    // Never destroyed: the counting worker may outlive a stop that timed out.
    static EdgeCounter *const counter = new EdgeCounter;
    return *counter;
}

int32_t StartPulseCounting(LibraryState &ls, CaptureLink &link, uint32_t rateCode, uint8_t gateMask,
                           uint8_t gateValue)
{
    CaptureState &cs = ls.capture;
    // Returns 0 without touching the link while NoWorkerLeft reports a worker still present.
    if (!NoWorkerLeft(ls))
        return 0;
    SampleStream *stream = link.sampleStream();
    if (!link.downloadImage(kInternalClockImage) || !stream || !WaitForPodReady(cs, link))
        return 0;
    cs.layout = RingLayout::Empty; // no capture buffer is filled: a StopCapture leaves it alone
    cs.stopNeedsCommand = 0;
    edgeCounter().start(gateMask, gateValue);
    const std::array<uint8_t, 2> startBlock{0x01, ClockDivisor(rateCode)};
    return LaunchAndStart(ls, *stream, PulseCountThread, startBlock, link);
}

void StopPulseCounting(LibraryState &ls, CaptureLink &)
{
    ls.capture.running.store(0, std::memory_order_release);
    WaitForWorker(ls);
}

} // namespace quelb::pulses
