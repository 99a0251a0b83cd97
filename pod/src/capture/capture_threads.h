#pragma once
// The capture workers: each keeps 32 reads of one block in flight on the
// sample endpoint and hands every completed block to its packet handler,
// until Running is cleared (by a Stop call or by the handler).
#include <array>
#include <cstdint>

#include "capture/capture_link.h"
#include "clock.h"
#include "library_state.h"

namespace quelb {

// Which slots have a transfer in flight.
using TransferSlots = std::array<bool, kTransferSlots>;

// Every wait of a stop together: the stop block, its settling, and the wait
// for the worker, which aborts its endpoint after a grace time.
inline constexpr uint32_t kStopBoundMs = 8000;

// A transfer that ended in failure is aborted; the slot's transfer stays
// pending (not to be queued again) only if even the abort does not end it in time.
bool CompleteAfterAbort(SampleStream &stream, uint32_t slot);

// Aborts the endpoint and ends the transfers still queued, from the slot
// after the last one handled on, within one bounded wait; a transfer the
// abort does not end by then is withdrawn, so the slot buffers are free
// again. Then ThreadFinished := 1.
void DrainSlots(LibraryState &ls, SampleStream &stream, TransferSlots &pending, uint32_t last);

// The loop every worker runs: slot by slot in turn, take the slot's transfer
// (`take` handles its data and says whether the transfer has ended), then
// queue a new one of `length` bytes from the slot's buffer, until Running is
// cleared. Returns the last slot looked at, where the drain begins.
template <class Take>
uint32_t ServiceSlots(LibraryState &ls, SampleStream &stream, TransferSlots &pending, const uint32_t &length,
                      Take take)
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
        // With no transfer in flight (the pod is gone) there is nothing to wait on.
        if (!queued && cs.running.load(std::memory_order_acquire))
            clock().sleepMs(1);
    }
    return last;
}

using BlockHandler = void (*)(LibraryState &, uint8_t *, uint32_t);

// Whole blocks read on the stream, each handed to `handle`; a read overdue
// after `overdueMs` aborts the queue and its data is dropped (the pod's
// status byte tells whether the stream broke).
int RunBlockWorker(LibraryState &ls, SampleStream &stream, BlockHandler handle, uint32_t overdueMs);

// The thread procedures; each ends with ThreadFinished := 1.
int InternalClockCaptureThread(LibraryState &ls, SampleStream &stream);
int ExternalClockCaptureThread(LibraryState &ls, SampleStream &stream);
int CaptureThread16(LibraryState &ls, SampleStream &stream);

using WorkerProcedure = int (*)(LibraryState &, SampleStream &);

// Starts a worker (ThreadFinished must already be 0) at real-time priority
// when the system allows it, else at normal priority. False when no thread
// could be created (ThreadFinished is then 1 again).
bool LaunchWorker(LibraryState &ls, SampleStream &stream, WorkerProcedure procedure);

// Joins a worker that has finished; nothing when none is left to join.
void JoinFinishedWorker(CaptureState &cs);

// True when no worker runs: none was left, or one that is already ending
// (Running is 0, for instance after a single pass) finished within the
// bounded wait of WaitForWorker. False while an activity runs.
bool NoWorkerLeft(LibraryState &ls);

// Waits up to `boundMs` for a worker that was asked to stop; after a grace
// time the worker's endpoint is aborted and the wait goes on. True when no
// worker runs any more; false leaves everything the worker writes into alive.
bool WaitForWorker(LibraryState &ls, uint32_t boundMs = kStopBoundMs);

} // namespace quelb
