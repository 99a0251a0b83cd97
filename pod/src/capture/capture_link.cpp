/*
 * Hands out the link a test installed, when there is one; otherwise the current pod's link.
 */
#include "capture/capture_link.h"

#include <atomic>

namespace quelb {
namespace {

std::atomic<CaptureLink *> replaced{nullptr};

} // namespace

CaptureLink &captureLink()
{
    // Acquire pairs with the release store in setCaptureLink, so another thread sees the installed
    // link whole.
    CaptureLink *link = replaced.load(std::memory_order_acquire);
    return link ? *link : currentPodLink();
}

void setCaptureLink(CaptureLink *replacement) { replaced.store(replacement, std::memory_order_release); }

} // namespace quelb
