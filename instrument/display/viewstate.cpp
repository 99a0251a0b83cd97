/*
 * Holds the view arithmetic: rounding to sample indices, reading the zoom mirrors, and converting
 * between samples and columns. ReadZoomMirrors must run after ScaleP or SubScale change, because
 * VisibleSamples and ColumnOf read only the mirrored values. VisibleSamples feeds both
 * CenterDisplayOn and KeepCentreInBuffer.
 */
#include "viewstate.h"

#include "numtext.h"

#include <algorithm>
#include <limits>

namespace quelb::display {

int32_t ToSample(double value)
{
    // Rounds half to even (2.5 gives 2, 3.5 gives 4), then clamps to the int32 range before the
    // cast, since casting an out-of-range double to int32 is undefined.
    const double rounded = numtext::roundHalfEven(value);
    return static_cast<int32_t>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

Zoom EffectiveZoom(const ViewState &view)
{
    if (view.SamplesPerPixel == 0 && view.PixelsPerSample == 0)
        return {2, 0};
    return {view.SamplesPerPixel, view.PixelsPerSample};
}

void ReadZoomMirrors(ViewState &view)
{
    // A fractional view keeps ScaleP as a float and skips the 2-samples fallback, so both integer
    // mirrors may be 0 here.
    if (view.FractionalZoom) {
        view.FractionalSamplesPerPixel = static_cast<float>(view.ScaleP);
        view.SamplesPerPixel = ToSample(view.ScaleP);
        view.PixelsPerSample = ToSample(view.SubScale);
        return;
    }
    view.SamplesPerPixel = ToSample(view.ScaleP);
    view.PixelsPerSample = ToSample(view.SubScale);
    // Outside fractional mode the fallback is written back, so afterwards the two mirrors are
    // never both 0.
    const Zoom zoom = EffectiveZoom(view);
    view.SamplesPerPixel = zoom.samplesPerPixel;
    view.PixelsPerSample = zoom.pixelsPerSample;
}

double VisibleSamples(const ViewState &view, int width)
{
    if (view.FractionalZoom) {
        if (view.FractionalSamplesPerPixel != 0)
            return static_cast<double>(width) * view.FractionalSamplesPerPixel;
        // With no fraction and no columns per sample this returns 0 instead of dividing by zero.
        return view.PixelsPerSample != 0 ? static_cast<double>(width) / view.PixelsPerSample : 0;
    }
    const Zoom zoom = EffectiveZoom(view);
    if (zoom.samplesPerPixel != 0)
        return static_cast<double>(width) * zoom.samplesPerPixel;
    // EffectiveZoom never returns both values as 0, so pixelsPerSample is nonzero when this line
    // is reached.
    return static_cast<double>(width) / zoom.pixelsPerSample;
}

double ColumnOf(const ViewState &view, int32_t sample)
{
    if (view.FractionalZoom) {
        const double offset = static_cast<double>(sample) - view.ScreenStart;
        // The test is > 0 rather than != 0, so a zero or negative fraction falls through to the
        // columns-per-sample branch.
        if (view.FractionalSamplesPerPixel > 0)
            return offset / view.FractionalSamplesPerPixel;
        return offset * view.PixelsPerSample;
    }
    const Zoom zoom = EffectiveZoom(view);
    const double offset = static_cast<double>(sample) - view.ScreenStart;
    if (zoom.samplesPerPixel != 0)
        return offset / zoom.samplesPerPixel;
    return offset * zoom.pixelsPerSample;
}

void CenterDisplayOn(ViewState &view, int32_t sample, int width)
{
    view.ScreenStart = ToSample(sample - VisibleSamples(view, width) / 2);
    view.CenterSample = sample;
}

void KeepCentreInBuffer(ViewState &view, int width, int32_t numberOfSamples)
{
    // The centre is computed in double and CenterSample is refreshed even when no clamp follows.
    // Example: 10 samples per column over 1000 columns from start -20000 puts the centre at
    // -15000, so the view is re-centred on 0.
    const double centre = view.ScreenStart + VisibleSamples(view, width) / 2;
    view.CenterSample = ToSample(centre);
    if (centre < 0)
        CenterDisplayOn(view, 0, width);
    else if (centre >= numberOfSamples)
        CenterDisplayOn(view, numberOfSamples, width);
}

} // namespace quelb::display
