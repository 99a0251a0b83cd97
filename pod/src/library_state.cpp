#include "library_state.h"

#include "capture/capture_control.h"

namespace quelb {
namespace {

// At the end of the process a running worker is stopped first (bounded).
struct StopAtExit {
    ~StopAtExit()
    {
        try {
            (void)StopRunningActivity(state(), captureLink());
        } catch (...) {
        }
    }
};

} // namespace

LibraryState &state()
{
    // Never destroyed: a worker that did not stop in time goes on writing
    // into the transfer buffers, the ring and the pod state until the
    // process is gone, so none of them is freed under it.
    static LibraryState *const library = new LibraryState;
    static StopAtExit stopAtExit;
    return *library;
}

} // namespace quelb
