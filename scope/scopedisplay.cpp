/*
 * Redraws the oscilloscope window from ScopeModule's state. RefreshDisplay clears the pictures as
 * the Persist and change rules require, then draws, in order, the time axis, the trace, the cursor
 * marks, the overview and the scale labels. DrawScopeTrace reduces the visible samples into
 * per-column minimum and maximum counts and draws them either as strokes or as one vertex per
 * sample. From the same columns it derives the level readouts, the extremes kept for Auto Setup,
 * and the frequency readout whose presence sets TimebaseFits.
 */
#include "scopedisplay.h"

#include "analogrenderers.h"
#include "analogscale.h"
#include "colors.h"
#include "msoform.h"
#include "numtext.h"
#include "renderers.h"
#include "scopeform.h"
#include "scopemodule.h"
#include "scopereference.h"
#include "scoperules.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>
#include <cmath>

namespace quelb::scope {

using mso::readout;
using toolkit::bgrColor;
using toolkit::paletteColor;
using toolkit::PictureBox;

void ScopeDisplay::RefreshDisplay(ScopeModule &m)
{
    // Nothing is drawn while a capture is being ended for a change or a timeout.
    if (m.EndingCapture)
        return;
    ScopeForm &f = m.scopeForm();
    PictureBox &trace = *analog_.Wave8;
    const bool change = m.ChangePending;
    // Turning keeping off and clearing wipes the persisted pile once. Keeping is turned back on at
    // the end, so later redraws pile up again.
    if (change) {
        trace.clear();
        trace.setKeeping(false);
    }
    m.HairlineShown = false;
    m.LevelHairlineShown = false;
    const int w = shared_.TraceWidth();
    display::ReadZoomMirrors(m);
    display::KeepCentreInBuffer(m, w, m.NumberOfSamples);
    for (PictureBox *logic : pictures_.Wave)
        logic->clear();
    if (!f.Persist->isChecked())
        trace.clear();
    DrawTimeAxisAndReadouts(m);
    DrawScopeTrace(m);

    shared_.DrawCursorMarks(
        m, [&m](int32_t sample) { return (static_cast<double>(sample) - m.ScreenStart) / m.ScaleP; });
    shared_.DrawOverview(m);
    DrawScaleLabels(m);
    if (change) {
        trace.setKeeping(true);
        m.ChangePending = false;
    }
}

// Expects columnMin_ and columnMax_ to be w long and filled with NoSample, as DrawScopeTrace
// leaves them.
void ScopeDisplay::reduceColumns(const uint8_t *samples, int32_t start, int w, double spp, int32_t edge)
{
    const int parts = ReductionParts(spp);
    if (parts == 1) {
        ScaleScopeDataToScreenVeryNew(samples, columnMin_.data(), columnMax_.data(), start, static_cast<uint32_t>(w),
                                      static_cast<uint32_t>(ZoomArgument(spp)), &shift_, edge);
        return;
    }
    // Example: w 4 and parts 3 give 12 narrow columns. Column 1 then folds narrow columns 3 to 5
    // into their lowest low and highest high, skipping NoSample entries.
    const size_t narrow = static_cast<size_t>(w) * static_cast<size_t>(parts);
    std::vector<uint32_t> lows(narrow), highs(narrow);
    int32_t narrowShift = 0;
    ScaleScopeDataToScreenVeryNew(samples, lows.data(), highs.data(), start, static_cast<uint32_t>(narrow),
                                  static_cast<uint32_t>(ZoomArgument(spp / parts)), &narrowShift, edge);
    // Integer division brings the narrow shift back to whole pixels, truncating toward zero.
    shift_ = narrowShift / parts;
    for (size_t c = 0; c < columnMin_.size(); ++c) {
        for (size_t k = c * static_cast<size_t>(parts); k < (c + 1) * static_cast<size_t>(parts); ++k) {
            if (lows[k] == mso::NoSample)
                continue;
            if (columnMin_[c] == mso::NoSample || lows[k] < columnMin_[c])
                columnMin_[c] = lows[k];
            if (columnMax_[c] == mso::NoSample || highs[k] > columnMax_[c])
                columnMax_[c] = highs[k];
        }
    }
}

void ScopeDisplay::DrawScopeTrace(ScopeModule &m)
{
    ScopeForm &f = m.scopeForm();
    PictureBox &trace = *analog_.Wave8;
    const int w = shared_.TraceWidth();
    // Capped so the height fits the int16_t that SampleToScreenY takes.
    const auto h = static_cast<int16_t>(std::min(trace.height(), 32767));
    if (auto volts = mso::VoltsPerDivOf(m.VoltsDivIndex))
        m.VoltsPerDiv = *volts;
    const float vpd = m.VoltsPerDiv;
    const float offset = static_cast<float>(f.Ch1Offset->value() / 10.0);
    const double spp = m.ScaleP;
    display::KeepCentreInBuffer(m, w, m.NumberOfSamples);

    // The columns follow the trace width; nothing is read while the library
    // streams into the buffer.
    columnMin_.assign(static_cast<size_t>(w), mso::NoSample);
    columnMax_.assign(static_cast<size_t>(w), mso::NoSample);
    shift_ = 0;
    const int32_t edge = m.TriggerConditions[32] == 4 ? 1 : 0;
    // While streaming, with no buffer or with no width, the columns stay NoSample and no trace is
    // drawn.
    if (!m.Streaming && m.ScopeBuffer != nullptr && w > 0)
        reduceColumns(m.ScopeBuffer, m.ScreenStart, w, spp, edge);
    KeepColumns(m.LiveColumns, columnMin_, columnMax_);

    // Counts above 255 are drawn at 255.
    const auto y = [&](uint32_t count) {
        return mso::SampleToScreenY(static_cast<float>(std::min<uint32_t>(count, 255)), vpd, offset, h,
                                    mso::VerticalDivisions);
    };

    // The reference lies under everything else.
    if (f.ShowRef->isChecked())
        DrawReferenceWaveform(trace, m.RefColumns, w, spp, y);
    // The level line is placed with the CH1 calibration whichever channel is shown.
    const float l = static_cast<float>((f.VScroll1->value() / 10.0f + 10.0f) * 256.0f / 20.0f);
    const double raw = numtext::roundHalfEven((l - 128.0f) * 0.078125f / m.Calibration.Ch1VoltsPerCount +
                                              m.Calibration.Ch1ZeroCount);
    shared_.DrawLevelMarks(m, offset, static_cast<float>((raw - 128) * 0.078125), true);

    int first = -1, last = -1;
    // The scan starts at column 1, so column 0 is never first or last.
    for (int c = 1; c < w; ++c) {
        if (columnMin_[static_cast<size_t>(c)] != mso::NoSample) {
            if (first < 0)
                first = c;
            last = c;
        }
    }
    if (first >= 0) {
        trace.setDotted(false);
        const int width = f.Wide->isChecked() ? 3 : 1;
        trace.setPenWidth(width);
        mso::TracePen pen{trace, bgrColor(m.ScopeTraceColor), width};
        const auto at = [&](int c) { return columnMin_[static_cast<size_t>(c)]; };
        pen.dot(first, y(at(first)));
        // At one or more samples per pixel, each column is drawn as a min/max stroke. Below that,
        // each sample gets one vertex: step is the pixels per sample, and x runs at p + 1 from
        // first + shift_.
        if (spp >= 1) {
            mso::DrawColumnStrokes(pen, columnMin_, columnMax_, first, last, y(columnMax_[static_cast<size_t>(first)]),
                                   y);
        } else {
            const double step = 3500.0 / ZoomTimes3500(spp);
            double p = first + shift_;
            double x = first;
            const bool vectors = f.Vectors->isChecked();
            while (x <= last) {
                if (x >= 0) {
                    // The vertex reads the column nearest to x, clamped inside the trace.
                    const int c = std::clamp(static_cast<int>(numtext::roundHalfEven(x)), 0, w - 1);
                    if (vectors)
                        pen.lineTo(x, y(at(c)));
                    else
                        pen.dot(x, y(at(c)));
                }
                p += step;
                x = p + 1;
            }
        }
        pen.dot(last, y(at(last)));
    }

    const mso::TraceExtremes extremes = shared_.ShowLevelReadouts(m, columnMin_, columnMax_);
    // Auto Setup reads these extremes to set the level, the offset and the volts per division.
    m.TraceMinCount = static_cast<uint8_t>(extremes.lowest);
    m.TraceMaxCount = static_cast<uint8_t>(extremes.highest);
    trace.setPenWidth(1);

    analog_.FreqValue->clear();
    analog_.PeriodValue->clear();
    const std::optional<double> period =
        mso::CrossingPeriod(mso::FindCrossings(columnMin_, extremes), static_cast<float>(spp), m.RateCode);
    // TimebaseFits is set only here. Auto Setup clears it before each trial redraw.
    if (period && *period != 0) {
        m.TimebaseFits = true;
        const mso::FrequencyTexts texts = mso::FrequencyReadouts(*period);
        readout(*analog_.FreqValue, Qt::black, texts.frequency);
        readout(*analog_.PeriodValue, Qt::black, texts.period);
    }
}

void ScopeDisplay::DrawScaleLabels(ScopeModule &m)
{
    PictureBox &trace = *analog_.Wave8;
    QFont font = trace.font();
    font.setPointSize(16);
    trace.setFont(font);
    trace.setForeColor(paletteColor(14));
    trace.currentX = 0;
    trace.currentY = 1;
    // Both labels print from the top-left corner in 16-point type.
    trace.print(QString::fromStdString(VoltsPerDivLabel(m.VoltsPerDiv)));
    trace.print(QString::fromStdString(SecondsPerDivLabel(m.SecondsPerDiv)));
}

} // namespace quelb::scope
