/*
 * Draws the oscilloscope screen from the module's state: the time ruler and analog grid, the
 * analog trace from per-column minimum and maximum samples the library scales into columnMin_ and
 * columnMax_, the eight logic traces from the shared column data, the cursor and trigger markers
 * across all nine traces, and the overview strip. RefreshDisplay clears every trace and then runs
 * these in that order, so later layers sit on top of earlier ones. While a capture writes the
 * buffers, neither the logic nor the analog columns read sample data. The analog pass also derives
 * the level, extreme, cursor and frequency readouts from the same column arrays.
 */
#include "msodisplay.h"

#include "analogrenderers.h"
#include "analogscale.h"
#include "colors.h"
#include "msoform.h"
#include "msomodule.h"
#include "numtext.h"
#include "renderers.h"
#include "timetext.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>
#include <cmath>

namespace quelb::mso {

using toolkit::bgrColor;
using toolkit::paletteColor;

namespace {

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// A dotted line across the trace at a row.
void levelLine(PictureBox &trace, double row, const QColor &colour)
{
    trace.setPenWidth(1);
    trace.setDotted(true);
    trace.line(1, row, trace.width(), row, colour);
    trace.setDotted(false);
}

// A label in the Y strip at a row.
void mark(PictureBox &strip, double row, const QString &label, const QColor &colour)
{
    strip.currentX = 2;
    strip.currentY = row - 6;
    strip.setForeColor(colour);
    strip.print(label, false);
}

} // namespace

void readout(PictureBox &box, const QColor &colour, const QString &value)
{
    // Clearing first means a shorter value leaves nothing of the previous one behind.
    box.clear();
    box.setForeColor(colour);
    box.print(value, false);
}

QString VoltsReadout(float volts)
{
    return QStringLiteral("  ") + text(numtext::format(volts, "##0.0#")) + QStringLiteral("V");
}

FrequencyTexts FrequencyReadouts(double periodSeconds)
{
    // A zero period gives two empty texts instead of a division by zero.
    if (periodSeconds == 0)
        return {};
    return {text(numtext::format(1 / periodSeconds, "#0.0#")) + QStringLiteral("Hz"),
            text(numtext::format(periodSeconds, "#0.0####")) + QStringLiteral("s")};
}

QString ReciprocalReadout(double dxNs)
{
    if (dxNs == 0)
        return {};
    // The absolute value lets an interval measured backwards give the same frequency; the unit
    // steps by thousands at 1 kHz, 1 MHz and 1 GHz, so 250 ns gives 4e6 Hz, shown as 4 MHz.
    const double f = 1e9 / std::fabs(dxNs);
    const char *unit = "GHz";
    double value = f / 1e9;
    if (f < 1e3) {
        unit = "Hz";
        value = f;
    } else if (f < 1e6) {
        unit = "kHz";
        value = f / 1e3;
    } else if (f < 1e9) {
        unit = "MHz";
        value = f / 1e6;
    }
    return QStringLiteral(" ") + text(numtext::format(value, "##0.0#")) + QString::fromLatin1(unit);
}

int MsoDisplay::TraceWidth() const
{
    return display::TraceColumns(shared_.Wave[0]->width());
}

void MsoDisplay::RefreshDisplay(MsoModule &m)
{
    const int w = TraceWidth();
    m.HairlineShown = false;
    m.LevelHairlineShown = false;
    display::ReadZoomMirrors(m);
    display::KeepCentreInBuffer(m, w, m.NumberOfSamples);
    // No logic data is read while a capture writes the buffers or before any buffer exists; the
    // columns are left empty at the current width.
    if (m.CaptureWritesBuffers() || m.LogicBuffer == nullptr)
        columns_.Empty(w);
    else
        columns_.Compute(m.LogicBuffer, m, w);

    for (PictureBox *trace : shared_.Wave)
        trace->clear();
    analog_.Wave8->clear();
    DrawTimeAxisAndReadouts(m);
    DrawScopeTrace(m);

    const display::LogicTraceRenderer logic;
    for (int i = 0; i < 8; ++i)
        logic.Draw(*shared_.Wave[static_cast<size_t>(i)], columns_.TraceVectors(i), columns_.width(),
                   bgrColor(m.TraceColors[static_cast<size_t>(i)]));
    // Cursors follow both kinds of trace so they stay visible on top.
    DrawCursorMarks(m, [&m](int32_t sample) { return display::ColumnOf(m, sample); });

    DrawOverview(m);
}

void MsoDisplay::DrawTimeAxisAndReadouts(MsoModule &m)
{
    const int w = TraceWidth();
    display::ReadZoomMirrors(m);
    shared_.TimeStamp->clear();
    DrawAnalogGrid(w);
    display::DisplaySource source;
    source.RateCode = m.RateCode;
    source.InternalClock = true;
    display::RulerRenderer ruler;
    ruler.centreLine = false;
    ruler.Draw(shared_.Wave, *shared_.TimeStamp, w, display::RulerLabels(m, source, w));
    DrawTimeReadouts(m);
}

void MsoDisplay::DrawAnalogGrid(int width)
{
    PictureBox &analog = *analog_.Wave8;
    analog.setPenWidth(1);
    analog.setDotted(false);
    const double h = analog.height();
    // Eight horizontal lines at eighths of the height, the last on the bottom edge, and nine
    // vertical lines at tenths of the width, leaving both side edges unlined.
    for (int i = 1; i <= 8; ++i)
        analog.line(0, i * h / 8, width, i * h / 8, bgrColor(0x808080));
    for (int i = 1; i <= 9; ++i)
        analog.line(width / 10.0 * i, 0, width / 10.0 * i, h, paletteColor(8));
}

TimeReadoutTexts MakeTimeReadouts(const display::ViewState &view, uint8_t rateCode)
{
    auto time = [&](int32_t sample) {
        return QStringLiteral(" ") + text(display::FormatTime(view, rateCode, sample));
    };
    // A copy of the view with TimeReference set to 1 supplies the X-to-O interval and its
    // reciprocal, leaving the caller's view unchanged.
    display::ViewState fromX = view;
    fromX.TimeReference = 1;
    return {time(view.CursorX), time(view.CursorO), time(view.TriggerSample),
            QStringLiteral(" ") + text(display::TimeText(display::SampleTimeNs(fromX, rateCode, view.CursorO))),
            ReciprocalReadout(display::SampleToTime(fromX, rateCode, view.CursorO))};
}

void MsoDisplay::DrawTimeReadouts(MsoModule &m)
{
    const TimeReadoutTexts texts = MakeTimeReadouts(m, m.RateCode);
    readout(*shared_.XValue, paletteColor(1), texts.XValue);
    readout(*shared_.OValue, paletteColor(3), texts.OValue);
    readout(*shared_.TValue, paletteColor(4), texts.TValue);
    readout(*shared_.XtoOValue, paletteColor(0), texts.XtoOValue);
    readout(*analog_.FreqX, paletteColor(0), texts.FreqX);
}

void MsoDisplay::DrawScopeTrace(MsoModule &m)
{
    PictureBox &trace = *analog_.Wave8;
    const int w = TraceWidth();
    // An index with no known volts per division leaves the previous value in place.
    if (auto volts = VoltsPerDivOf(m.VoltsDivIndex))
        m.VoltsPerDiv = *volts;
    const float vpd = m.VoltsPerDiv;
    // Both scroll bars step in tenths of a volt, so a position of 25 means 2.5 V.
    const float p = static_cast<float>(m.msoForm().Ch1Offset->value() / 10.0);
    const float triggerVolts = static_cast<float>(m.msoForm().VScroll1->value() / 10.0);
    const float s = m.FractionalSamplesPerPixel;

    // Columns follow the trace width; the library reads no sample while a
    // capture writes the buffers.
    columnMin_.assign(static_cast<size_t>(w), NoSample);
    columnMax_.assign(static_cast<size_t>(w), NoSample);
    // Samples per pixel in 1/1024 steps, rounded half to even and at least 1: 2.5 samples per
    // pixel gives 2560, and a deep zoom whose product rounds to 0 still gives 1.
    const uint32_t zoom = static_cast<uint32_t>(std::max(numtext::roundHalfEven(s * 1024.0), 1.0));
    if (!m.CaptureWritesBuffers() && m.ScopeBuffer != nullptr && w > 0)
        ScaleScopeDataToScreenNew(m.ScopeBuffer, columnMin_.data(), columnMax_.data(), m.ScreenStart,
                                  static_cast<uint32_t>(w), zoom);

    // Level marks go down before the trace so the trace covers them; the trigger line shows only
    // on the refresh right after its level changed, because the flag is cleared straight after.
    DrawLevelMarks(m, p, triggerVolts, m.TriggerLevelChanged);
    m.TriggerLevelChanged = false;

    AnalogTraceRenderer{vpd, p, bgrColor(m.ScopeTraceColor)}.Draw(trace, columnMin_, columnMax_, s, zoom);

    // The extremes found for the readouts also feed the crossing search for the frequency.
    const TraceExtremes extremes = ShowLevelReadouts(m, columnMin_, columnMax_);
    trace.setForeColor(bgrColor(m.ScopeTraceColor));

    const FrequencyTexts frequency = [&]() -> FrequencyTexts {
        const std::optional<double> period = CrossingPeriod(FindCrossings(columnMin_, extremes), s, m.RateCode);
        return period ? FrequencyReadouts(*period) : FrequencyTexts{};
    }();
    readout(*analog_.FreqValue, Qt::black, frequency.frequency);
    readout(*analog_.PeriodValue, Qt::black, frequency.period);
}

void MsoDisplay::DrawLevelMarks(const MsoModule &m, float offsetVolts, float triggerVolts, bool triggerLine)
{
    PictureBox &trace = *analog_.Wave8;
    // The height is capped at 32767 to fit the int16_t the level conversions take.
    const auto h = static_cast<int16_t>(std::min(trace.height(), 32767));
    const float vpd = m.VoltsPerDiv;
    const auto row = [&](float volts) { return VoltsToScreenY(volts, vpd, offsetVolts, h, VerticalDivisions); };
    levelLine(trace, SampleToScreenY(128, vpd, offsetVolts, h, VerticalDivisions), bgrColor(0x6000));
    PictureBox &strip = *analog_.YWindow;
    strip.clear();
    const double t = row(triggerVolts);
    // The trigger and Y labels always appear in the strip; their lines across the trace only when
    // the trigger level changed or the Y cursors are shown.
    if (triggerLine)
        levelLine(trace, t, paletteColor(12));
    mark(strip, t, QStringLiteral("T"), paletteColor(5));
    const double y1 = row(m.CursorY1), y2 = row(m.CursorY2);
    if (m.ShowYCursors) {
        levelLine(trace, y1, paletteColor(13));
        levelLine(trace, y2, paletteColor(14));
    }
    mark(strip, y1, QStringLiteral("Y1"), paletteColor(5));
    mark(strip, y2, QStringLiteral("Y2"), paletteColor(6));
}

TraceExtremes MsoDisplay::ShowLevelReadouts(const MsoModule &m, std::span<const uint32_t> minima,
                                            std::span<const uint32_t> maxima)
{
    LevelHistogram histogram{};
    // Top and bottom come from the histogram of the column values, minimum and maximum from the
    // extremes found while filling it; the extremes are returned for the crossing search.
    const TraceExtremes extremes = FillLevelHistogram(minima, maxima, histogram);
    const TopAndBottom levels = MeasureTopAndBottom(histogram, 0);
    readout(*analog_.TopValue, bgrColor(0x404040), VoltsReadout(LevelToVolts(levels.top)));
    readout(*analog_.BottomValue, bgrColor(0x404040), VoltsReadout(LevelToVolts(levels.bottom)));
    readout(*analog_.MinValue, Qt::black, VoltsReadout(CountToVolts(static_cast<uint8_t>(extremes.lowest))));
    readout(*analog_.MaxValue, Qt::black, VoltsReadout(CountToVolts(static_cast<uint8_t>(extremes.highest))));
    readout(*analog_.Y1Value, paletteColor(5), VoltsReadout(m.CursorY1));
    readout(*analog_.Y2Value, paletteColor(6), VoltsReadout(m.CursorY2));
    // Delta Y is Y2 minus Y1, so it reads negative when Y2 lies below Y1.
    readout(*analog_.DeltaY, Qt::black, VoltsReadout(m.CursorY2 - m.CursorY1));
    return extremes;
}

void MsoDisplay::DrawCursorMarks(const MsoModule &m, const std::function<double(int32_t sample)> &column)
{
    PictureBox &strip = *shared_.XWindow;
    strip.clear();
    strip.currentX = 1;
    strip.currentY = 0;
    strip.setForeColor(paletteColor(0));
    strip.print(QStringLiteral("Cursors"), false);
    // The eight logic traces followed by the analog one, so each marker runs through both kinds.
    std::array<PictureBox *, 9> traces{};
    std::copy(shared_.Wave.begin(), shared_.Wave.end(), traces.begin());
    traces[8] = analog_.Wave8;
    const display::MarkerRenderer trigger{paletteColor(4), paletteColor(12), QStringLiteral("T"), 4, true, true};
    const display::MarkerRenderer x2{paletteColor(3), paletteColor(11), QStringLiteral("X2"), 8, true,
                                     m.ShowXCursors};
    const display::MarkerRenderer x1{paletteColor(1), paletteColor(9), QStringLiteral("X1"), 8, true,
                                     m.ShowXCursors};
    const int w = TraceWidth();
    // Drawn in the order T, X2, X1, so X1 ends on top where they overlap.
    trigger.Draw(traces, strip, column(m.TriggerSample), w);
    x2.Draw(traces, strip, column(m.CursorO), w);
    x1.Draw(traces, strip, column(m.CursorX), w);
}

void MsoDisplay::DrawOverview(MsoModule &m)
{
    display::OverviewRenderer overview;
    overview.caption.clear();
    // Cursor O takes palette colour 3, the same as the X2 marker and the O time readout.
    overview.cursorOColour = paletteColor(3);
    overview.Draw(*shared_.Overview, display::OverviewMarks(m, m.NumberOfSamples, TraceWidth()));
}

} // namespace quelb::mso
