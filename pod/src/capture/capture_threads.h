#pragma once
// The capture workers: each keeps 32 reads of one block in flight on the
// sample endpoint and hands every completed block to its packet handler,
// until Running is cleared (by a Stop call or by the handler).
#include <cstdint>

#include "capture/capture_link.h"
#include "library_state.h"

namespace quelb {

enum class CaptureWorker : uint8_t { InternalClock, ExternalClock, Mixed };

// The thread procedures; each ends with ThreadFinished := 1.
int InternalClockCaptureThread(LibraryState &ls, SampleStream &stream);
int ExternalClockCaptureThread(LibraryState &ls, SampleStream &stream);
int CaptureThread16(LibraryState &ls, SampleStream &stream);

// Starts a worker (ThreadFinished must already be 0) at real-time priority
// when the system allows it, else at normal priority. False when no thread
// could be created (ThreadFinished is then 1 again).
bool LaunchCaptureWorker(LibraryState &ls, SampleStream &stream, CaptureWorker kind);

// Joins a worker that has finished; nothing when none is left to join.
void JoinFinishedWorker(CaptureState &cs);

// Waits, bounded, for a worker that was asked to stop; when it does not end
// in time the sample endpoint is aborted and the wait goes on (bounded).
// True when no worker runs any more.
bool WaitForWorker(LibraryState &ls, SampleStream *stream);

} // namespace quelb
