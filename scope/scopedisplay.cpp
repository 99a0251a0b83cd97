#include "scopedisplay.h"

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

using mso::levelLine;
using mso::mark;
using mso::readout;
using mso::VoltsReadout;
using toolkit::bgrColor;
using toolkit::paletteColor;
using toolkit::PictureBox;

void TracePen::dot(double px, double py)
{
    const double half = (width - 1) / 2.0;
    picture.box(px - half, py - half, px + half + 1, py + half + 1, colour, true);
    x = px;
    y = py;
}

void TracePen::lineTo(double px, double py)
{
    picture.line(x, y, px, py, colour);
    x = px;
    y = py;
}

void DrawColumnStrokes(TracePen &pen, std::span<const uint32_t> minima, std::span<const uint32_t> maxima, int first,
                       int last, const std::function<double(uint32_t)> &row)
{
    uint32_t prevMax = maxima[static_cast<size_t>(first)];
    double prevTop = row(prevMax);
    for (int x = first; x <= last; ++x) {
        const uint32_t lo = minima[static_cast<size_t>(x)], hi = maxima[static_cast<size_t>(x)];
        if (lo == mso::NoSample)
            continue;
        const double bottom = row(lo), top = row(hi);
        if (lo < prevMax) {
            pen.x = x - 1;
            pen.y = prevTop;
            pen.lineTo(x, bottom);
            pen.lineTo(x, top);
        } else {
            pen.lineTo(x, top);
            pen.lineTo(x, bottom);
        }
        prevMax = hi;
        prevTop = top;
    }
}

void ScopeDisplay::RefreshDisplay(ScopeModule &m)
{
    if (m.EndingCapture)
        return;
    ScopeForm &f = m.scopeForm();
    PictureBox &trace = *analog_.Wave8;
    const bool change = m.ChangePending;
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

    PictureBox &strip = *pictures_.XWindow;
    strip.clear();
    strip.currentX = 1;
    strip.currentY = 0;
    strip.setForeColor(paletteColor(0));
    strip.print(QStringLiteral("Cursors"), false);
    std::array<PictureBox *, 9> traces{};
    std::copy(pictures_.Wave.begin(), pictures_.Wave.end(), traces.begin());
    traces[8] = &trace;
    const display::MarkerRenderer trigger{paletteColor(4), paletteColor(12), QStringLiteral("T"), 4, true, true};
    const display::MarkerRenderer x2{paletteColor(3), paletteColor(11), QStringLiteral("X2"), 8, true,
                                     m.ShowXCursors};
    const display::MarkerRenderer x1{paletteColor(1), paletteColor(9), QStringLiteral("X1"), 8, true,
                                     m.ShowXCursors};
    const auto column = [&m](int32_t sample) { return (static_cast<double>(sample) - m.ScreenStart) / m.ScaleP; };
    trigger.Draw(traces, strip, column(m.TriggerSample), w);
    x2.Draw(traces, strip, column(m.CursorO), w);
    x1.Draw(traces, strip, column(m.CursorX), w);

    shared_.DrawOverview(m);
    DrawScaleLabels(m);
    if (change) {
        trace.setKeeping(true);
        m.ChangePending = false;
    }
}

void ScopeDisplay::reduceColumns(const uint8_t *samples, int32_t start, int w, double spp, int32_t edge)
{
    const int parts = ReductionParts(spp);
    if (parts == 1) {
        ScaleScopeDataToScreenVeryNew(samples, columnMin_.data(), columnMax_.data(), start, static_cast<uint32_t>(w),
                                      static_cast<uint32_t>(ZoomArgument(spp)), &shift_, edge);
        return;
    }
    const size_t narrow = static_cast<size_t>(w) * static_cast<size_t>(parts);
    std::vector<uint32_t> lows(narrow), highs(narrow);
    int32_t narrowShift = 0;
    ScaleScopeDataToScreenVeryNew(samples, lows.data(), highs.data(), start, static_cast<uint32_t>(narrow),
                                  static_cast<uint32_t>(ZoomArgument(spp / parts)), &narrowShift, edge);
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
    if (!m.Streaming && m.ScopeBuffer != nullptr && w > 0)
        reduceColumns(m.ScopeBuffer, m.ScreenStart, w, spp, edge);
    KeepColumns(m.LiveColumns, columnMin_, columnMax_);

    const auto y = [&](uint32_t count) {
        return mso::SampleToScreenY(static_cast<float>(std::min<uint32_t>(count, 255)), vpd, offset, h,
                                    mso::VerticalDivisions);
    };
    const auto voltsY = [&](float volts) { return mso::VoltsToScreenY(volts, vpd, offset, h, mso::VerticalDivisions); };

    // The reference lies under everything else.
    if (f.ShowRef->isChecked())
        DrawReferenceWaveform(trace, m.RefColumns, w, spp, y);
    trace.setPenWidth(1);

    levelLine(trace, y(128), bgrColor(0x6000));
    PictureBox &strip = *analog_.YWindow;
    strip.clear();
    // The level line is placed with the CH1 calibration whichever channel is shown.
    const float l = static_cast<float>((f.VScroll1->value() / 10.0f + 10.0f) * 256.0f / 20.0f);
    const double raw = numtext::roundHalfEven((l - 128.0f) * 0.078125f / m.Calibration.Ch1VoltsPerCount +
                                              m.Calibration.Ch1ZeroCount);
    const double levelY = voltsY(static_cast<float>((raw - 128) * 0.078125));
    levelLine(trace, levelY, paletteColor(12));
    mark(strip, levelY, QStringLiteral("T"), paletteColor(5));
    const double y1 = voltsY(m.CursorY1), y2 = voltsY(m.CursorY2);
    if (m.ShowYCursors)
        levelLine(trace, y1, paletteColor(13));
    mark(strip, y1, QStringLiteral("Y1"), paletteColor(5));
    if (m.ShowYCursors)
        levelLine(trace, y2, paletteColor(14));
    mark(strip, y2, QStringLiteral("Y2"), paletteColor(6));

    int first = -1, last = -1;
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
        TracePen pen{trace, bgrColor(m.ScopeTraceColor), width};
        const auto at = [&](int c) { return columnMin_[static_cast<size_t>(c)]; };
        pen.dot(first, y(at(first)));
        if (spp >= 1) {
            DrawColumnStrokes(pen, columnMin_, columnMax_, first, last, y);
        } else {
            const double step = 3500.0 / ZoomTimes3500(spp);
            double p = first + shift_;
            double x = first;
            const bool vectors = f.Vectors->isChecked();
            while (x <= last) {
                if (x >= 0) {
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

    const mso::TraceExtremes extremes = mso::FillLevelHistogram(columnMin_, columnMax_, histogram_);
    m.TraceMinCount = static_cast<uint8_t>(extremes.lowest);
    m.TraceMaxCount = static_cast<uint8_t>(extremes.highest);
    const mso::TopAndBottom levels = mso::MeasureTopAndBottom(histogram_, 0);
    readout(*analog_.TopValue, bgrColor(0x404040), VoltsReadout(mso::LevelToVolts(levels.top)));
    readout(*analog_.BottomValue, bgrColor(0x404040), VoltsReadout(mso::LevelToVolts(levels.bottom)));
    trace.setPenWidth(1);

    readout(*analog_.MinValue, Qt::black, VoltsReadout(mso::CountToVolts(m.TraceMinCount)));
    readout(*analog_.MaxValue, Qt::black, VoltsReadout(mso::CountToVolts(m.TraceMaxCount)));
    readout(*analog_.Y1Value, paletteColor(5), VoltsReadout(m.CursorY1));
    readout(*analog_.Y2Value, paletteColor(6), VoltsReadout(m.CursorY2));
    readout(*analog_.DeltaY, Qt::black, VoltsReadout(m.CursorY2 - m.CursorY1));

    analog_.FreqValue->clear();
    analog_.PeriodValue->clear();
    const std::optional<double> period =
        mso::CrossingPeriod(mso::FindCrossings(columnMin_, extremes), static_cast<float>(spp), m.RateCode);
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
    trace.print(QString::fromStdString(VoltsPerDivLabel(m.VoltsPerDiv)));
    trace.print(QString::fromStdString(SecondsPerDivLabel(m.SecondsPerDiv)));
}

} // namespace quelb::scope
