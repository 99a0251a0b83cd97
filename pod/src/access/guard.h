#pragma once
// No exception crosses the C boundary: an export that meets one returns its
// failure value.
#include <utility>

namespace quelb {

template <typename Result, typename Fn> Result guarded(Result failure, Fn &&fn) noexcept
{
    try {
        return std::forward<Fn>(fn)();
    } catch (...) {
        return failure;
    }
}

} // namespace quelb
