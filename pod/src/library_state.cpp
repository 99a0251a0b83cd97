#include "library_state.h"

#include "capture/capture_control.h"

namespace quelb {

LibraryState::~LibraryState()
{
    try {
        StopRunningActivity(*this, captureLink());
    } catch (...) {
    }
}

LibraryState &state()
{
    static LibraryState library;
    return library;
}

} // namespace quelb
