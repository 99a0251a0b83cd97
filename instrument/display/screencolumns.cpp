#include "screencolumns.h"

#include "quelbpod/quelbpod.h"

#include <algorithm>

namespace quelb::display {

int TraceColumns(int pixels)
{
    return std::clamp(pixels, 0, MaxTraceColumns);
}

void ScreenColumns::resize(int width)
{
    width_ = TraceColumns(width);
    for (int i = 0; i < 8; ++i) {
        // One byte per column (at least one, so the data pointer is valid);
        // the run list takes a run per column at most, and its end mark.
        levels_[i].assign(std::max(width_, 1), 0);
        runs_[i].assign(width_ + 2, 0);
    }
}

void ScreenColumns::Compute(const uint8_t *buffer, const ViewState &view, int width)
{
    resize(width);
    const Zoom zoom = EffectiveZoom(view);
    auto &l = levels_;
    ScaleDataToScreen(buffer, l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(), l[5].data(),
                      l[6].data(), l[7].data(), view.ScreenStart, static_cast<uint32_t>(width_),
                      static_cast<uint32_t>(zoom.samplesPerPixel), static_cast<uint32_t>(zoom.pixelsPerSample));
    for (int i = 0; i < 8; ++i)
        CreateVectors(levels_[i].data(), runs_[i].data(), static_cast<uint32_t>(width_));
}

void ScreenColumns::Empty(int width)
{
    resize(width);
}

} // namespace quelb::display
