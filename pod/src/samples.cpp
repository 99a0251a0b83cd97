// Sample access by index, demo data and the in-place analog calibration, all
// on the current buffers as far as buffers.h says they may be touched.
#include "buffers.h"
#include "clock.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quelb {
namespace {

// Signal 7 high for one sample at every index capacity - j * step above 0.
void writeDemoMarkers(BufferView logic, uint32_t capacity)
{
    const int64_t step = capacity / 8 + 1;
    for (int64_t index = int64_t{capacity} - step; index > 0; index -= step) {
        if (index < logic.samples)
            logic.data[index] = 0x80;
    }
}

void writeDemoCount(BufferView logic, uint32_t capacity)
{
    for (uint32_t k = 0; k < logic.samples; ++k)
        logic.data[k] = static_cast<uint8_t>((capacity - k) & 0x7F);
}

uint8_t calibrated(uint8_t count, float offset, float gain)
{
    const float v = static_cast<float>((static_cast<double>(count) - offset) * gain / 0.078125 + 128.0);
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

} // namespace
} // namespace quelb

using namespace quelb;

extern "C" {

int32_t LoggedData(uint32_t index)
{
    const BufferView logic = logicView();
    if (logic.samples == 0)
        return 0;
    return logic.data[std::min(index, logic.samples - 1)];
}

int32_t ScopeData(int32_t index)
{
    const BufferView scope = scopeView();
    if (scope.samples == 0 || index < 0)
        return 0;
    return scope.data[std::min(static_cast<uint32_t>(index), scope.samples - 1)];
}

int32_t ClearScopeData(void)
{
    const BufferView scope = scopeView();
    if (scope.samples != 0)
        std::memset(scope.data, 0, scope.samples);
    return 1;
}

int32_t DemoData(void)
{
    const BufferView logic = logicView();
    if (logic.samples == 0)
        return 1;
    BufferState &s = state().buffers;
    const uint32_t capacity = s.capacity;
    writeDemoCount(logic, capacity);
    writeDemoMarkers(logic, capacity);
    s.actualLength = capacity;
    return 1;
}

int32_t DemoData16(void)
{
    const BufferView logic = logicView();
    const BufferView scope = scopeView();
    if (logic.samples == 0 || scope.samples == 0)
        return 1;
    BufferState &s = state().buffers;
    const uint32_t capacity = s.capacity;
    writeDemoCount(logic, capacity);
    for (uint32_t k = 0; k < scope.samples; ++k)
        scope.data[k] = static_cast<uint8_t>(100.0 * std::sin((capacity - k) / 10.0) + 128.0);
    writeDemoMarkers(logic, capacity);
    s.actualLength = capacity;
    return 1;
}

int32_t CalibrateScope(uint32_t offset, uint32_t gain)
{
    const BufferView scope = scopeView();
    if (scope.samples == 0)
        return 0;
    const float offsetCounts = static_cast<float>(offset / 1048576.0);
    const float voltsPerCount = static_cast<float>(gain / 1048576.0);
    Clock &clk = quelb::clock();
    const uint32_t startTick = clk.tickMs();
    BufferState &s = state().buffers;
    if (s.calibrateDone == 1) {
        s.calibrateIndex = 0;
        s.calibrateDone = 0;
    }
    uint8_t *data = scope.data;
    const uint32_t n = scope.samples;
    const uint32_t tail = n >= 4 ? n - 4 : 0;
    // Each sample takes its value from four places later, so the trace moves
    // four samples earlier; a slice that stops at i leaves in[i + 4] untouched.
    for (uint32_t i = s.calibrateIndex; i < tail; ++i) {
        data[i] = calibrated(data[i + 4], offsetCounts, voltsPerCount);
        if ((i & 0xFFFF) != 0 && clk.tickMs() != startTick) {
            s.calibrateIndex = i;
            return -1;
        }
    }
    for (uint32_t i = tail; i < n; ++i)
        data[i] = calibrated(data[i], offsetCounts, voltsPerCount);
    s.calibrateDone = 1;
    return 0;
}

} // extern "C"
