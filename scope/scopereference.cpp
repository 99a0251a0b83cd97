// The menu "Reference": saving the trace as drawn last, showing the saved one.
#include "scopereference.h"

#include "analogrenderers.h"
#include "colors.h"
#include "scopedisplay.h"
#include "scopeform.h"
#include "scopemodule.h"

#include <cmath>
#include <vector>

namespace quelb::scope {

void ScopeModule::SaveRefClick()
{
    // A failed save keeps both the old file and the reference in memory.
    if (WriteReferenceFile(LiveColumns))
        RefColumns = LiveColumns;
}

// Flips the menu check itself and reloads RefColumns from the file on every toggle, on or off, so
// what shows is whatever the file holds at that moment.
void ScopeModule::ShowRefClick()
{
    QAction &show = *scopeForm().ShowRef;
    show.setChecked(!show.isChecked());
    RefColumns = ReadReferenceFile();
}

void DrawReferenceWaveform(toolkit::PictureBox &trace, const ReferenceColumns &reference, int width,
                           double samplesPerPixel, const CountRow &row)
{
    const std::optional<ColumnRange> range = ReferenceRange(reference, width);
    if (!range)
        return;
    // The vectors are indexed by screen column from 0 to range->last, so columns before
    // range->first are converted too but never drawn.
    const auto columns = static_cast<size_t>(range->last + 1);
    std::vector<uint32_t> minima(columns), maxima(columns);
    for (size_t c = 0; c < columns; ++c) {
        minima[c] = ReferenceCount(reference.min[c]);
        maxima[c] = ReferenceCount(reference.max[c]);
    }
    trace.setDotted(false);
    trace.setPenWidth(1);
    mso::TracePen pen{trace, toolkit::paletteColor(11), 1};
    // Dots at both ends mark the first and last columns at their minimum rows, whichever drawing
    // path runs between them.
    pen.dot(range->first, row(minima[static_cast<size_t>(range->first)]));
    if (samplesPerPixel >= 1) {
        mso::DrawColumnStrokes(pen, minima, maxima, range->first, range->last,
                               row(maxima[static_cast<size_t>(range->first)]), row);
    } else {
        // Below one sample per pixel the vertex column advances by a float step and is floored: a
        // step of 2.5 from column 0 gives vertices at columns 0, 2, 5, 7 and 10.
        const float step = ReferenceStep(samplesPerPixel);
        float position = static_cast<float>(range->first);
        for (int x = range->first; x <= range->last; x = static_cast<int>(std::floor(position))) {
            pen.lineTo(x, row(minima[static_cast<size_t>(x)]));
            position += step;
        }
    }
    pen.dot(range->last, row(minima[static_cast<size_t>(range->last)]));
}

} // namespace quelb::scope
