/*
 * Reduces the visible part of the sample buffer once per redraw. Compute resizes the arrays to the
 * trace width, then the library scales the buffer into one level byte per column for each of the
 * eight signals. The same Compute then turns each signal's columns into run words. The scaling is
 * fixed point or whole samples for a fractional zoom, and the integer samples or columns per
 * sample otherwise. Empty only resizes, leaving every array zero.
 */
#include "screencolumns.h"

#include "numtext.h"
#include "quelbpod/quelbpod.h"

#include <algorithm>

namespace quelb::display {

int TraceColumns(int pixels)
{
    // Negative widths become 0 and anything over 4095 becomes 4095, because a run length must fit
    // in 12 bits.
    return std::clamp(pixels, 0, MaxTraceColumns);
}

void ScreenColumns::resize(int width)
{
    width_ = TraceColumns(width);
    for (int i = 0; i < 8; ++i) {
        // One byte per column (at least one, so the data pointer is valid);
        // the run list takes a run per column at most, and its end mark.
        levels_[i].assign(std::max(width_, 1), 0);
        // Two words beyond the width leave room for a run per column plus the end mark.
        runs_[i].assign(width_ + 2, 0);
    }
}

LogicScaling FractionalLogicScaling(float samplesPerPixel)
{
    if (samplesPerPixel > 1000)
        return {false, static_cast<uint32_t>(numtext::roundHalfEven(samplesPerPixel))};
    // Ten fraction bits: 2.5 samples per column gives 2560; 0.0004 would round to 0 and is raised
    // to 1.
    const double fixed = numtext::roundHalfEven(static_cast<double>(samplesPerPixel) * 1024);
    return {true, static_cast<uint32_t>(std::max(fixed, 1.0))};
}

void ScreenColumns::Compute(const uint8_t *buffer, const ViewState &view, int width)
{
    resize(width);
    auto &l = levels_;
    const float s = view.FractionalSamplesPerPixel;
    // A fractional view whose value is 0 falls through to the integer zoom.
    if (view.FractionalZoom && s != 0) {
        const LogicScaling scaling = FractionalLogicScaling(s);
        if (scaling.fixedPoint)
            ScaleDataToScreenNew(buffer, l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(),
                                 l[5].data(), l[6].data(), l[7].data(), view.ScreenStart,
                                 static_cast<uint32_t>(width_), scaling.samplesPerColumn);
        else
            ScaleDataToScreen(buffer, l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(),
                              l[5].data(), l[6].data(), l[7].data(), view.ScreenStart,
                              static_cast<uint32_t>(width_), scaling.samplesPerColumn, 0);
        makeRuns();
        return;
    }
    const Zoom zoom = EffectiveZoom(view);
    // The integer path passes both samples per column and columns per sample; the library receives
    // the view's left edge as ScreenStart.
    ScaleDataToScreen(buffer, l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(), l[5].data(),
                      l[6].data(), l[7].data(), view.ScreenStart, static_cast<uint32_t>(width_),
                      static_cast<uint32_t>(zoom.samplesPerPixel), static_cast<uint32_t>(zoom.pixelsPerSample));
    makeRuns();
}

void ScreenColumns::makeRuns()
{
    // Runs are built from the level bytes just written, so this must follow the scaling.
    for (int i = 0; i < 8; ++i)
        CreateVectors(levels_[i].data(), runs_[i].data(), static_cast<uint32_t>(width_));
}

void ScreenColumns::Empty(int width)
{
    resize(width);
}

} // namespace quelb::display
