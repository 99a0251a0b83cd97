#include "capture/capture_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>

#include "capture/packet_handlers.h"
#include "clock.h"

namespace quelb {
namespace {

constexpr uint32_t kReadWaitMs = 120;           // internal clock: a block is overdue
constexpr uint32_t kExternalPollMs = 100;       // external clock: re-check Running this often
constexpr uint32_t kExternalReadWaitMs = 500000;
constexpr uint32_t kAbortedReadWaitMs = 2000;   // an aborted read must end by then
constexpr uint32_t kStoppedReadWaitMs = 1000;   // after a stop, before the worker aborts itself
constexpr uint32_t kStopGraceMs = 1000;         // Stop: before it aborts the endpoint itself
constexpr uint32_t kDrainMs = 1000;             // all aborted transfers together

void queueAll(LibraryState &ls, SampleStream &stream, TransferSlots &pending, uint32_t length)
{
    for (uint32_t i = 0; i < kTransferSlots; ++i)
        pending[i] = stream.begin(i, ls.pods.xferBuffer(static_cast<int>(i)), length);
}

// Waits for an external-clock read, which completes only as CLK edges come.
// After a stop request the pod ends the read on the stop block; when it does
// not, the worker aborts the read after a while. True once the read completed
// (its data is then handled); false leaves it pending, not to be queued again.
bool waitExternal(CaptureState &cs, SampleStream &stream, uint32_t slot)
{
    uint32_t waitedStopped = 0;
    for (uint32_t waited = 0; waited < kExternalReadWaitMs; waited += kExternalPollMs) {
        if (stream.wait(slot, kExternalPollMs))
            return true;
        if (!cs.running.load(std::memory_order_acquire) &&
            (waitedStopped += kExternalPollMs) >= kStoppedReadWaitMs)
            break;
    }
    stream.abort();
    return stream.wait(slot, kAbortedReadWaitMs);
}

struct WorkerStart {
    LibraryState *ls;
    SampleStream *stream;
    WorkerProcedure procedure;
};

// A worker that fails ends its activity as a broken stream: its transfers
// are ended (withdrawn if need be) before ThreadFinished says so.
void endAfterFault(LibraryState &ls, SampleStream &stream)
{
    CaptureState &cs = ls.capture;
    cs.workerBroken.store(1, std::memory_order_release);
    cs.running.store(0, std::memory_order_release);
    stream.abort();
    for (uint32_t i = 0; i < kTransferSlots; ++i)
        stream.finish(i);
    cs.threadFinished.store(1, std::memory_order_release);
}

void *workerEntry(void *argument)
{
    const WorkerStart start = *static_cast<WorkerStart *>(argument);
    delete static_cast<WorkerStart *>(argument);
    // No exception leaves a worker thread: it would end the process.
    try {
        start.procedure(*start.ls, *start.stream);
    } catch (...) {
        try {
            endAfterFault(*start.ls, *start.stream);
        } catch (...) {
            start.ls->capture.threadFinished.store(1, std::memory_order_release);
        }
    }
    return nullptr;
}

// Created real-time from the start, the worker is placed on a free core
// instead of preempting the thread that starts it. Round-robin, not FIFO:
// workers of equal priority that never block (a pod read as fast as it
// delivers) still take turns, so a stop never waits on a starved worker.
bool createRealTimeThread(pthread_t &thread, WorkerStart *start)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR) + 9;
    bool created = pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED) == 0 &&
                   pthread_attr_setschedpolicy(&attributes, SCHED_RR) == 0 &&
                   pthread_attr_setschedparam(&attributes, &param) == 0 &&
                   pthread_create(&thread, &attributes, workerEntry, start) == 0;
    pthread_attr_destroy(&attributes);
    return created;
}

} // namespace

bool CompleteAfterAbort(SampleStream &stream, uint32_t slot)
{
    stream.abort();
    if (!stream.wait(slot, kAbortedReadWaitMs))
        return false;
    stream.finish(slot);
    return true;
}

void DrainSlots(LibraryState &ls, SampleStream &stream, TransferSlots &pending, uint32_t last)
{
    stream.abort();
    const uint32_t start = clock().tickMs();
    for (uint32_t k = 1; k <= kTransferSlots; ++k) {
        const uint32_t i = (last + k) % kTransferSlots;
        if (!pending[i])
            continue;
        const uint32_t waited = clock().tickMs() - start;
        // Past the bound the transfer is withdrawn: finish() takes it back.
        stream.wait(i, waited < kDrainMs ? std::max<uint32_t>(1, kDrainMs - waited) : 0);
        stream.finish(i);
        pending[i] = false;
    }
    ls.capture.threadFinished.store(1, std::memory_order_release);
}

int RunBlockWorker(LibraryState &ls, SampleStream &stream, BlockHandler handle, uint32_t overdueMs)
{
    CaptureState &cs = ls.capture;
    cs.running.store(1, std::memory_order_release);
    stream.abort();
    stream.reset();
    stream.setTransferSize(kBlockBytes);
    TransferSlots pending{};
    const uint32_t length = kBlockBytes;
    queueAll(ls, stream, pending, length);
    cs.readsQueued.store(1, std::memory_order_release);
    const uint32_t last = ServiceSlots(ls, stream, pending, length, [&](uint32_t i) {
        if (!stream.wait(i, overdueMs))
            return CompleteAfterAbort(stream, i); // the overdue read's data is dropped
        stream.finish(i);
        handle(ls, ls.pods.xferBuffer(static_cast<int>(i)), kBlockBytes);
        return true;
    });
    DrainSlots(ls, stream, pending, last);
    return 0;
}

int InternalClockCaptureThread(LibraryState &ls, SampleStream &stream)
{
    return RunBlockWorker(ls, stream, HandleCapturePacket, kReadWaitMs);
}

int CaptureThread16(LibraryState &ls, SampleStream &stream)
{
    return RunBlockWorker(ls, stream, HandleCapturePacket16, kReadWaitMs);
}

int ExternalClockCaptureThread(LibraryState &ls, SampleStream &stream)
{
    CaptureState &cs = ls.capture;
    cs.running.store(1, std::memory_order_release);
    stream.setTransferSize(kBlockBytes);
    TransferSlots pending{};
    // One length for every read: a short delivery makes later reads that short.
    uint32_t length = kBlockBytes;
    queueAll(ls, stream, pending, length);
    cs.readsQueued.store(1, std::memory_order_release);
    const uint32_t last = ServiceSlots(ls, stream, pending, length, [&](uint32_t i) {
        if (!waitExternal(cs, stream, i))
            return false;
        const uint32_t delivered = stream.finish(i);
        if (delivered > 0) // a failed read must not shrink later reads to nothing
            length = delivered;
        HandleExternalClockPacket(ls, ls.pods.xferBuffer(static_cast<int>(i)), delivered);
        return true;
    });
    stream.abort();
    stream.reset();
    DrainSlots(ls, stream, pending, last);
    return 0;
}

bool LaunchWorker(LibraryState &ls, SampleStream &stream, WorkerProcedure procedure)
{
    CaptureState &cs = ls.capture;
    JoinFinishedWorker(cs);
    cs.workerStream.store(&stream, std::memory_order_release);
    cs.workerBroken.store(0, std::memory_order_release);
    auto *start = new WorkerStart{&ls, &stream, procedure};
    // Without the right to real-time scheduling: normal priority.
    cs.workerJoinable = createRealTimeThread(cs.worker, start) ||
                        pthread_create(&cs.worker, nullptr, workerEntry, start) == 0;
    if (!cs.workerJoinable) {
        delete start;
        cs.running.store(0, std::memory_order_release);
        cs.threadFinished.store(1, std::memory_order_release);
    }
    return cs.workerJoinable;
}

void JoinFinishedWorker(CaptureState &cs)
{
    if (cs.workerJoinable && cs.threadFinished.load(std::memory_order_acquire)) {
        pthread_join(cs.worker, nullptr);
        cs.workerJoinable = false;
    }
}

bool NoWorkerLeft(LibraryState &ls)
{
    const CaptureState &cs = ls.capture;
    if (cs.threadFinished.load(std::memory_order_acquire))
        return true;
    return !cs.running.load(std::memory_order_acquire) && WaitForWorker(ls);
}

bool WaitForWorker(LibraryState &ls, uint32_t boundMs)
{
    CaptureState &cs = ls.capture;
    const uint32_t start = clock().tickMs();
    auto finishedBy = [&cs, start](uint32_t ms) {
        while (!cs.threadFinished.load(std::memory_order_acquire)) {
            if (clock().tickMs() - start >= ms)
                return false;
            clock().sleepMs(1);
        }
        return true;
    };
    bool finished = finishedBy(std::min(kStopGraceMs, boundMs));
    if (!finished && boundMs > kStopGraceMs) {
        if (SampleStream *stream = cs.workerStream.load(std::memory_order_acquire))
            stream->abort();
        finished = finishedBy(boundMs);
    }
    if (finished)
        JoinFinishedWorker(cs);
    return finished;
}

} // namespace quelb
