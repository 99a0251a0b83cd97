#include "scopedisplay.h"

#include "analogscale.h"
#include "colors.h"
#include "msoform.h"
#include "numtext.h"
#include "renderers.h"
#include "scopeform.h"
#include "scopemodule.h"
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

namespace {
// A point in the pen's width.
void dot(PictureBox &p, double x, double y, int width, const QColor &colour)
{
    const double half = (width - 1) / 2.0;
    p.box(x - half, y - half, x + half + 1, y + half + 1, colour, true);
}
} // namespace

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
    shared_.DrawTimeAxisAndReadouts(m);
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
    const auto column = [&m](int32_t sample) { return (sample - m.ScreenStart) / m.ScaleP; };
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
        ScaleScopeDataToScreenVeryNew(m.ScopeBuffer, columnMin_.data(), columnMax_.data(), m.ScreenStart,
                                      static_cast<uint32_t>(w), static_cast<uint32_t>(ZoomArgument(spp)), &shift_,
                                      edge);

    const auto y = [&](uint32_t count) {
        return mso::SampleToScreenY(static_cast<float>(std::min<uint32_t>(count, 255)), vpd, offset, h,
                                    mso::VerticalDivisions);
    };
    const auto voltsY = [&](float volts) { return mso::VoltsToScreenY(volts, vpd, offset, h, mso::VerticalDivisions); };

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
        const int pen = f.Wide->isChecked() ? 3 : 1;
        const QColor colour = bgrColor(m.ScopeTraceColor);
        trace.setDotted(false);
        trace.setPenWidth(pen);
        const auto at = [&](int c) { return columnMin_[static_cast<size_t>(c)]; };
        double penX = first, penY = y(at(first));
        dot(trace, penX, penY, pen, colour);
        const auto lineTo = [&](double x, double yy) {
            trace.line(penX, penY, x, yy, colour);
            penX = x;
            penY = yy;
        };
        if (spp >= 1) {
            uint32_t prevMax = columnMax_[static_cast<size_t>(first)];
            double prevTop = y(prevMax);
            for (int x = first; x <= last; ++x) {
                const uint32_t lo = at(x), hi = columnMax_[static_cast<size_t>(x)];
                if (lo == mso::NoSample)
                    continue;
                const double bottom = y(lo), top = y(hi);
                if (lo < prevMax) {
                    penX = x - 1;
                    penY = prevTop;
                    lineTo(x, bottom);
                    lineTo(x, top);
                } else {
                    lineTo(x, top);
                    lineTo(x, bottom);
                }
                prevMax = hi;
                prevTop = top;
            }
        } else {
            const double step = 3500.0 / ZoomTimes3500(spp);
            double p = first + shift_;
            double x = first;
            const bool vectors = f.Vectors->isChecked();
            while (x <= last) {
                if (x >= 0) {
                    const int c = std::clamp(static_cast<int>(numtext::roundHalfEven(x)), 0, w - 1);
                    const double yy = y(at(c));
                    if (vectors)
                        lineTo(x, yy);
                    else
                        dot(trace, x, yy, pen, colour);
                }
                p += step;
                x = p + 1;
            }
        }
        dot(trace, last, y(at(last)), pen, colour);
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
