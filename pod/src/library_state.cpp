#include "library_state.h"

namespace quelb {

LibraryState &state()
{
    static LibraryState library;
    return library;
}

} // namespace quelb
