/*
 * Implements the generator's rule functions declared in its header: the bits of the start flags
 * byte, the start-condition cycle and its trigger picture, the status of a demo run, the size
 * entry for a file's sample count, and the conversions between samples and display columns. Each
 * one works only from its arguments, the view state and the instrument layer's size table, and
 * keeps no state here, so the window and the module may call them in any order.
 */
#include "generatorrules.h"

#include "capturesettings.h"
#include "numtext.h"

#include <algorithm>
#include <cmath>

namespace quelb::siggen {

uint8_t FlagsByte(uint8_t generateTrigger, bool clkRise)
{
    return clkRise ? static_cast<uint8_t>(generateTrigger | ClkRiseBit) : generateTrigger;
}

uint8_t NextStartCondition(uint8_t generateTrigger)
{
    uint8_t next = static_cast<uint8_t>(generateTrigger + 1);
    // Adding 1 to the whole byte leaves bit 7 alone while the low bits are 0..3; for example, 0x83
    // gives 0x84. At 0x85 the mask keeps only bit 7, so the cycle wraps to 0 or 0x80.
    if ((next & 0x7F) > 4)
        next &= ClkRiseBit;
    return next;
}

uint8_t StartConditionPicture(uint8_t generateTrigger)
{
    // Bit 7 is masked off so that the CLK edge setting never changes the picture, and any low
    // value outside 1..4 shows don't care.
    switch (generateTrigger & 0x7F) {
    case 1: return instrument::Rise;
    case 2: return instrument::Fall;
    case 3: return instrument::High;
    case 4: return instrument::Low;
    default: return instrument::DontCare;
    }
}

capturerun::CaptureStatusValues DemoGenerateStatus(int32_t numberOfSamples)
{
    capturerun::CaptureStatusValues status;
    status.StatusTriggered = 255;
    status.StatusEnd = numberOfSamples;
    status.StatusFull = 100;
    return status;
}

int SizeEntryForCount(uint32_t count, int entries)
{
    // A count of 0 is refused before the loop, because the unsigned comparison would let entry 0
    // hold it.
    if (count == 0)
        return -1;
    // The first entry whose size reaches count is returned, which is the smallest one only while
    // sizes rise with the index.
    for (int entry = 0; entry < entries; ++entry)
        if (static_cast<uint32_t>(instrument::sizeEntrySamples(entry)) >= count)
            return entry;
    return -1;
}

int64_t SampleToScreenX(const display::ViewState &view, int64_t sample)
{
    // Zoomed out, the offset is divided and rounded half to even: at 4 samples a pixel,
    // ScreenStart + 10 gives 2.5, which becomes column 2. At 0 samples a pixel, each sample is
    // PixelsPerSample columns wide.
    const int64_t d = sample - view.ScreenStart;
    if (view.SamplesPerPixel > 0)
        return static_cast<int64_t>(numtext::roundHalfEven(static_cast<double>(d) / view.SamplesPerPixel));
    if (view.SamplesPerPixel == 0)
        return static_cast<int64_t>(view.PixelsPerSample) * d;
    return 0;
}

BandColumns SelectionColumns(const display::ViewState &view, int32_t selectionStart, int32_t selectionEnd, int width)
{
    // Dragged forward, the band runs from the start's left edge to the left edge of the sample
    // after the end, so the end sample is covered. Dragged backward or on one sample, the roles
    // swap and a may exceed b.
    BandColumns band = selectionStart < selectionEnd
                           ? BandColumns{SampleToScreenX(view, selectionStart), SampleToScreenX(view, int64_t{selectionEnd} + 1)}
                           : BandColumns{SampleToScreenX(view, int64_t{selectionStart} + 1), SampleToScreenX(view, selectionEnd)};
    // Columns off screen are pinned to the trace edges; a selection beginning left of ScreenStart
    // gives a negative column, which becomes 0.
    band.a = std::clamp<int64_t>(band.a, 0, width);
    band.b = std::clamp<int64_t>(band.b, 0, width);
    return band;
}

double ZoomPosition(const display::ViewState &view, double x)
{
    const display::Zoom zoom = display::EffectiveZoom(view);
    if (zoom.samplesPerPixel != 0)
        return x * zoom.samplesPerPixel + view.ScreenStart;
    // This path divides by pixelsPerSample, which therefore must not be 0 whenever samplesPerPixel
    // is 0; at 3 pixels a sample, x 7.5 lies 2.5 samples past ScreenStart.
    return x / zoom.pixelsPerSample + view.ScreenStart;
}

double SelectPosition(const display::ViewState &view, double x)
{
    const display::Zoom zoom = display::EffectiveZoom(view);
    if (zoom.samplesPerPixel != 0)
        return numtext::roundHalfEven(x * zoom.samplesPerPixel + view.ScreenStart);
    const double pixels = zoom.pixelsPerSample;
    // Taking half a cell off first picks the sample whose cell holds x: at 4 pixels a sample, x 5
    // gives 0.75 and x 6 gives 1.0, and both round to ScreenStart + 1.
    return numtext::roundHalfEven((x - pixels / 2) / pixels + view.ScreenStart);
}

PaintRange PaintedSamples(double from, double to)
{
    const double low = std::min(from, to);
    // Only whole steps from the lower end count: from 2.6 to 5.1 the step count is floor(2.5) = 2,
    // so samples 3 to 5 are painted, and a drag shorter than one sample paints one.
    const double steps = std::floor(std::max(from, to) - low);
    return {numtext::roundHalfEven(low), numtext::roundHalfEven(low + steps)};
}

} // namespace quelb::siggen
