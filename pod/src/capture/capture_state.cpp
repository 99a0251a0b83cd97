/*
 * Lets an unjoined worker go on destruction and allocates the stream ring and staging block once,
 * keeping them for later captures.
 */
#include "capture/capture_state.h"

namespace quelb {

CaptureState::~CaptureState()
{
    if (workerJoinable)
        pthread_detach(worker);
}

void CaptureState::prepareStreamRing()
{
    if (!streamRing)
        streamRing = std::make_unique<uint8_t[]>(size_t{kStreamSlots} * kBlockBytes);
    if (!streamStaging)
        streamStaging = std::make_unique<uint8_t[]>(kBlockBytes);
    // Each streaming start drops partial external-clock bytes left by an earlier capture.
    streamStagingFill = 0;
}

} // namespace quelb
