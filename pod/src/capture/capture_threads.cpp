#include "capture/capture_threads.h"

#include <pthread.h>
#include <sched.h>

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
constexpr uint32_t kStopAfterAbortMs = 5000;

using Slots = std::array<bool, kTransferSlots>;

// A read that ended in failure is aborted; the slot's read stays pending
// (not to be queued again) only if even the abort does not end it in time.
bool completeAfterAbort(SampleStream &stream, uint32_t slot)
{
    stream.abort();
    if (!stream.wait(slot, kAbortedReadWaitMs))
        return false;
    stream.finish(slot);
    return true;
}

void queueAll(LibraryState &ls, SampleStream &stream, Slots &pending, uint32_t length)
{
    for (uint32_t i = 0; i < kTransferSlots; ++i)
        pending[i] = stream.begin(i, ls.pods.xferBuffer(static_cast<int>(i)), length);
}

// Ends the reads still queued, from the slot after the last one handled on.
void drain(LibraryState &ls, SampleStream &stream, Slots &pending, uint32_t last)
{
    stream.abort();
    for (uint32_t k = 1; k <= kTransferSlots; ++k) {
        const uint32_t i = (last + k) % kTransferSlots;
        if (!pending[i])
            continue;
        if (stream.wait(i, 1)) {
            stream.finish(i);
            pending[i] = false;
        } else if (completeAfterAbort(stream, i)) {
            pending[i] = false;
        }
    }
    ls.capture.threadFinished.store(1, std::memory_order_release);
}

// The loop every capture worker runs: slot by slot in turn, take the slot's
// read (`take` handles its data and says whether the read has ended), then
// queue a new read of `length` bytes, until Running is cleared. Returns the
// last slot looked at, where the drain begins.
template <class Take>
uint32_t serviceSlots(LibraryState &ls, SampleStream &stream, Slots &pending, const uint32_t &length, Take take)
{
    CaptureState &cs = ls.capture;
    uint32_t last = kTransferSlots - 1;
    while (cs.running.load(std::memory_order_acquire)) {
        bool queued = false;
        for (uint32_t i = 0; i < kTransferSlots; ++i) {
            if (pending[i])
                pending[i] = !take(i);
            last = i;
            if (!cs.running.load(std::memory_order_acquire))
                break;
            if (!pending[i])
                pending[i] = stream.begin(i, ls.pods.xferBuffer(static_cast<int>(i)), length);
            queued = queued || pending[i];
        }
        // With no read in flight (the pod is gone) there is nothing to wait on.
        if (!queued && cs.running.load(std::memory_order_acquire))
            clock().sleepMs(1);
    }
    return last;
}

using Handler = void (*)(LibraryState &, uint8_t *, uint32_t);

// Internal clock and mixed-signal: whole blocks, a read overdue after 120 ms
// aborts the queue (the pod's status byte tells whether the stream broke).
int runBlockWorker(LibraryState &ls, SampleStream &stream, Handler handle)
{
    CaptureState &cs = ls.capture;
    cs.running.store(1, std::memory_order_release);
    stream.abort();
    stream.reset();
    stream.setTransferSize(kBlockBytes);
    Slots pending{};
    const uint32_t length = kBlockBytes;
    queueAll(ls, stream, pending, length);
    cs.readsQueued.store(1, std::memory_order_release);
    const uint32_t last = serviceSlots(ls, stream, pending, length, [&](uint32_t i) {
        if (!stream.wait(i, kReadWaitMs))
            return completeAfterAbort(stream, i); // the overdue read's data is dropped
        stream.finish(i);
        handle(ls, ls.pods.xferBuffer(static_cast<int>(i)), kBlockBytes);
        return true;
    });
    drain(ls, stream, pending, last);
    return 0;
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
    int (*procedure)(LibraryState &, SampleStream &);
};

void *workerEntry(void *argument)
{
    const WorkerStart start = *static_cast<WorkerStart *>(argument);
    delete static_cast<WorkerStart *>(argument);
    start.procedure(*start.ls, *start.stream);
    return nullptr;
}

// Created real-time from the start, the worker is placed on a free core
// instead of preempting the thread that starts it.
bool createRealTimeThread(pthread_t &thread, WorkerStart *start)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
    bool created = pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED) == 0 &&
                   pthread_attr_setschedpolicy(&attributes, SCHED_FIFO) == 0 &&
                   pthread_attr_setschedparam(&attributes, &param) == 0 &&
                   pthread_create(&thread, &attributes, workerEntry, start) == 0;
    pthread_attr_destroy(&attributes);
    return created;
}

} // namespace

int InternalClockCaptureThread(LibraryState &ls, SampleStream &stream)
{
    return runBlockWorker(ls, stream, HandleCapturePacket);
}

int CaptureThread16(LibraryState &ls, SampleStream &stream)
{
    return runBlockWorker(ls, stream, HandleCapturePacket16);
}

int ExternalClockCaptureThread(LibraryState &ls, SampleStream &stream)
{
    CaptureState &cs = ls.capture;
    cs.running.store(1, std::memory_order_release);
    stream.setTransferSize(kBlockBytes);
    Slots pending{};
    // One length for every read: a short delivery makes later reads that short.
    uint32_t length = kBlockBytes;
    queueAll(ls, stream, pending, length);
    cs.readsQueued.store(1, std::memory_order_release);
    const uint32_t last = serviceSlots(ls, stream, pending, length, [&](uint32_t i) {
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
    drain(ls, stream, pending, last);
    return 0;
}

bool LaunchCaptureWorker(LibraryState &ls, SampleStream &stream, CaptureWorker kind)
{
    CaptureState &cs = ls.capture;
    JoinFinishedWorker(cs);
    auto procedure = kind == CaptureWorker::InternalClock   ? InternalClockCaptureThread
                     : kind == CaptureWorker::ExternalClock ? ExternalClockCaptureThread
                                                            : CaptureThread16;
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

bool WaitForWorker(LibraryState &ls, SampleStream *stream)
{
    CaptureState &cs = ls.capture;
    auto finishedWithin = [&cs](uint32_t ms) {
        const uint32_t start = clock().tickMs();
        while (!cs.threadFinished.load(std::memory_order_acquire)) {
            if (clock().tickMs() - start >= ms)
                return false;
            clock().sleepMs(1);
        }
        return true;
    };
    bool finished = finishedWithin(kStopGraceMs);
    if (!finished && stream) {
        stream->abort();
        finished = finishedWithin(kStopAfterAbortMs);
    }
    if (finished)
        JoinFinishedWorker(cs);
    return finished;
}

} // namespace quelb
