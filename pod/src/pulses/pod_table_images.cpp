#include "pulses/pod_table_images.h"

#include "library_state.h"

#include <mutex>

namespace quelb::pulses {
namespace {

TableImage imageOf(int32_t index)
{
    PodState &pods = state().pods;
    std::lock_guard lock(pods.mutex);
    return static_cast<TableImage>(pods.podTable.at(static_cast<size_t>(index)).firmwareLoaded);
}

} // namespace

bool ensureTableImage(int32_t index, TableImage image, const std::function<bool()> &load)
{
    if (imageOf(index) == image)
        return true;
    // The download itself clears what the entry knew (the pod is held first).
    if (!load())
        return false;
    PodState &pods = state().pods;
    std::lock_guard lock(pods.mutex);
    pods.podTable.at(static_cast<size_t>(index)).firmwareLoaded = static_cast<uint8_t>(image);
    return true;
}

} // namespace quelb::pulses
