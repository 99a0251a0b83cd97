/*
 * Runs a generation. StartGeneration checks the request, loads the generator image, waits for the
 * pod, sets the shared generator state and then launches one of two workers. Both workers share
 * runGenerator, which fills every transfer slot, queues the writes and refills each slot as its
 * write completes. They differ only in whether blocks come from the PatternFeeder or the
 * LoopWindow. The worker and the exported status and stop calls communicate through the capture
 * state's running flag and the generator's progress counters.
 */
#include "generator/generation.h"

#include "buffers.h"
#include "capture/capture_control.h"
#include "capture/capture_threads.h"
#include "generator/generator_state.h"
#include "generator/waveforms.h"

#include <array>
#include <pthread.h>
#include <vector>

namespace quelb::generator {
namespace {

constexpr uint32_t kWriteWaitMs = 500;
constexpr int kGeneratorImage = 10;
constexpr int kFirstOlderGeneratorImage = 11;
constexpr uint8_t kLastOlderType = 4;
constexpr const char *kWorkerName = "quelb-generate"; // as tools list the threads

// The pod holds the first writes until its start condition is met, which
// may never come: the wait goes on in slices and ends on a stop.
bool waitForWrite(const CaptureState &cs, const GenerationProgress &progress, SampleStream &out, uint32_t slot)
{
    // Each slice times out after 500 ms. Once the first write has completed, the pod is streaming,
    // so a timeout then is given up on, as is any wait after running is cleared.
    while (!out.wait(slot, kWriteWaitMs)) {
        if (progress.started.load(std::memory_order_acquire) || !cs.running.load(std::memory_order_acquire))
            return false;
    }
    return true;
}

template <class Fill> int runGenerator(LibraryState &ls, SampleStream &out, Fill fill)
{
    CaptureState &cs = ls.capture;
    GeneratorState &g = generatorState();
    pthread_setname_np(pthread_self(), kWorkerName);
    cs.running.store(1, std::memory_order_release);
    out.setTransferSize(kBlockSize);
    const auto block = [&ls](uint32_t slot) { return Block(ls.pods.xferBuffer(static_cast<int>(slot)), kBlockSize); };
    TransferSlots pending{};
    // Every slot gets its block before its write is begun, so the pod starts with all transfer
    // slots queued.
    for (uint32_t i = 0; i < kTransferSlots; ++i) {
        fill(block(i));
        pending[i] = out.begin(i, block(i).data(), kBlockSize);
    }
    cs.readsQueued.store(1, std::memory_order_release);
    const uint32_t length = kBlockSize;
    const uint32_t last = ServiceSlots(ls, out, pending, length, [&](uint32_t i) {
        if (waitForWrite(cs, g.progress, out, i)) {
            const uint32_t sent = out.finish(i);
            // A single pass ends once less than a block of it is left unconfirmed; with loopFlag
            // set the worker runs until stopped. The variable loop never restarts the progress, so
            // its percent stays at 100 after one pattern length.
            if (sent > 0 && g.progress.confirm(sent) && !g.loopFlag) {
                cs.running.store(0, std::memory_order_release); // the single pass is out
                return true;
            }
        } else if (!CompleteAfterAbort(out, i)) { // the aborted writes' data is lost
            return false;
        }
        // After a stop the slot is not refilled.
        if (cs.running.load(std::memory_order_acquire))
            fill(block(i));
        return true;
    });
    DrainSlots(ls, out, pending, last);
    return 0;
}

int GenerateThread(LibraryState &ls, SampleStream &out)
{
    GeneratorState &g = generatorState();
    return runGenerator(ls, out, [&g](Block block) { g.feeder->fill(block); });
}

int VariableLoopGenerateThread(LibraryState &ls, SampleStream &out)
{
    GeneratorState &g = generatorState();
    return runGenerator(ls, out, [&g](Block block) { g.loop.fill(g.pattern, block); });
}

// The start block for the request, empty when the pod cannot play it.
std::vector<uint8_t> startBlock(const GenerationRequest &r)
{
    if (r.older) {
        // The older images know start types 0 to 4 only; their start block is just the command
        // byte and the clock divisor.
        if (r.trigger > kLastOlderType)
            return {};
        return {0x01, ClockDivisor(r.rateCode)};
    }
    const auto command = startCommand(r.rateCode, r.trigger);
    return command ? std::vector<uint8_t>(command->begin(), command->end()) : std::vector<uint8_t>{};
}

} // namespace

int32_t StartGeneration(LibraryState &ls, CaptureLink &link, const GenerationRequest &r)
{
    CaptureState &cs = ls.capture;
    // Refused while another capture or generation worker is still there.
    if (!NoWorkerLeft(ls))
        return 0;
    // Only whole blocks go to the pod: a shorter tail would be read past.
    if (!r.pattern || r.length == 0 || r.length % kBlockSize != 0 || readableSamples(r.pattern, r.length) < r.length)
        return 0;
    const std::vector<uint8_t> command = startBlock(r);
    if (command.empty())
        return 0;
    // startBlock has already refused older types above 4, so the older images used are 11 to 15;
    // e.g. type 2 loads image 13.
    const int image = r.older ? kFirstOlderGeneratorImage + r.trigger : kGeneratorImage;
    SampleStream *out = link.patternStream();
    if (!link.downloadImage(image) || !out || !WaitForPodReady(cs, link))
        return 0;

    cs.layout = RingLayout::Empty; // a later StopCapture leaves the pattern as it is
    // The pattern becomes the current buffer with its whole length valid; the current scope buffer
    // pointer is passed through as it was.
    AdoptCurrentBuffers(ls, r.pattern, ls.buffers.scopeBufferStart.load(std::memory_order_relaxed), r.length);
    ls.buffers.actualLength.store(r.length, std::memory_order_relaxed);
    GeneratorState &g = generatorState();
    g.pattern = std::span<const uint8_t>(r.pattern, r.length);
    g.loopFlag = r.loop;
    // All generator state is set before the worker is launched. Each start rewinds the progress
    // and the loop window to the full pattern and replaces any earlier feeder.
    g.progress.reset(r.length);
    g.loop.reset(r.length);
    g.feeder.emplace(g.pattern, r.loop, g.progress);
    return LaunchAndStart(ls, *out, r.feed == Feed::VariableLoop ? VariableLoopGenerateThread : GenerateThread,
                          command, link);
}

GenerationStatus ReadGenerationStatus(LibraryState &ls, CaptureLink &link)
{
    const GeneratorState &g = generatorState();
    GenerationStatus status{};
    status.pod = ReadPodStatus(ls, link);
    status.running = ls.capture.running.load(std::memory_order_acquire);
    // The fields are read one by one, not as one snapshot.
    status.started = g.progress.started.load(std::memory_order_acquire);
    status.percent = g.progress.percent();
    return status;
}

void StopGeneration(LibraryState &ls, CaptureLink &)
{
    // Clearing running ends waitForWrite within one 500 ms slice, so the wait for the worker stays
    // bounded even before the start condition is met.
    ls.capture.running.store(0, std::memory_order_release);
    WaitForWorker(ls);
}

} // namespace quelb::generator
