/*
 * Measures the signal under the pointer. The pointer column becomes a buffer sample, the level
 * there is read through the library, and edges are found with its one-step pattern search. The
 * edge samples are then turned back into columns limited to the trace, and into text with a unit.
 * The renderers draw a finished measurement and never read samples themselves.
 */
#include "instameasure.h"

#include "navigation.h"
#include "numbertext.h"
#include "numtext.h"
#include "quelbpod/quelbpod.h"
#include "timetext.h"

#include <algorithm>
#include <cmath>

namespace quelb::display {

namespace {

using toolkit::numberText;

QString singleText(float value)
{
    return QString::fromStdString(numtext::strSingle(value));
}

// Packs mask and value into a one-step pattern for SearchForTrigger; the position is cast to 32
// bits, and a miss comes back as -1.
int32_t search(uint8_t mask, uint8_t value, int64_t position, bool forward)
{
    const uint8_t pair[2] = {mask, value};
    return SearchForTrigger(pair, 1, static_cast<uint32_t>(position), forward ? 1 : 0);
}

// w is in nanoseconds, and the largest unit it reaches is used: 2500 ns gives numberText(2.5) + "
// us". Below 1000 it stays in ns, written as single precision.
QString widthText(float w)
{
    if (w >= 1e9f)
        return numberText(static_cast<double>(w) / 1e9) + QStringLiteral(" s");
    if (w >= 1e6f)
        return numberText(static_cast<double>(w) / 1e6) + QStringLiteral(" ms");
    if (w >= 1e3f)
        return numberText(static_cast<double>(w) / 1e3) + QStringLiteral(" us");
    return singleText(w) + QStringLiteral(" ns");
}

// Half the height plus 3, rounded half to even: a 30-pixel trace gives row 18.
double middleRow(const PictureBox &trace)
{
    return numtext::roundHalfEven(trace.height() / 2.0 + 3);
}

} // namespace

PulseMeasurement MeasurePulse(const ViewState &view, uint8_t rateCode, int32_t numberOfSamples, int signal,
                              double x, int traceWidth, MeasureMode mode)
{
    PulseMeasurement result;
    if (numberOfSamples <= 0)
        return result;
    // The sample is clamped into the buffer so that LoggedData never reads outside it.
    const int32_t s = std::clamp(MeasureSampleAt(view, x), 0, numberOfSamples - 1);
    const uint8_t bit = static_cast<uint8_t>(1u << signal);
    // level is either 0 or bit, so bit ^ level is the opposite level of this one signal.
    const uint8_t level = static_cast<uint8_t>(LoggedData(static_cast<uint32_t>(s))) & bit;

    // a searches backward starting one past s, and e searches forward from s, both for the
    // opposite level; e - 1 is the last sample of the run under the pointer.
    const int32_t a = search(bit, bit ^ level, int64_t{s} + 1, false);
    const int32_t e = search(bit, bit ^ level, s, true);
    // With no opposite level ahead there is no end, so drawn stays false.
    if (e == -1)
        return result;
    // A period ends where the level at the pointer comes back after the opposite run.
    int32_t f = -1;
    if (mode != MeasureMode::Width) {
        // f is where the pointer's level comes back after the opposite run, so f - 1 is the last
        // sample of one full period.
        f = search(bit, level, e, true);
        if (f == -1)
            return result;
    }
    const auto time = [&](int32_t sample) { return SampleTimeNs(view, rateCode, sample); };
    const auto limit = [&](double column) { return std::clamp(column, 0.0, static_cast<double>(traceWidth)); };
    result.drawn = true;
    result.spanStart = limit(MeasureColumnOf(view, a));
    if (mode == MeasureMode::Width) {
        // Times are taken in double and the absolute difference is kept as float, so the order of
        // a and e - 1 does not matter.
        const float w = static_cast<float>(std::fabs(time(a) - time(e - 1)));
        result.spanEnd = limit(MeasureColumnOf(view, double(e) - 1));
        result.text = widthText(w);
        return result;
    }
    const float p = static_cast<float>(std::fabs(time(a) - time(f - 1)));
    result.spanEnd = limit(MeasureColumnOf(view, double(f) - 1));
    if (mode == MeasureMode::Period) {
        result.text = singleText(p) + QStringLiteral(" ns");
    } else {
        // A zero period shows 0 Hz instead of dividing by zero; a 1000 ns period gives 1e6 Hz.
        const float frequency = p != 0 ? 1e9f / p : 0.0f;
        result.text = singleText(frequency) + QStringLiteral(" Hz");
    }
    return result;
}

uint8_t ByteAt(const ViewState &view, int32_t numberOfSamples, double x)
{
    const int32_t s = std::max(MeasureSampleAt(view, x), 0);
    // The inner max keeps the index at 0 when there are no samples; a column right of the buffer
    // reads the last sample.
    return static_cast<uint8_t>(LoggedData(static_cast<uint32_t>(std::min(s, std::max(numberOfSamples - 1, 0)))));
}

void PulseMeasurementRenderer::Draw(PictureBox &trace, const PulseMeasurement &m, double pointerX) const
{
    if (!m.drawn)
        return;
    const QColor black(Qt::black);
    const double y = middleRow(trace);
    const double u = m.spanStart, z = m.spanEnd;
    trace.line(u, y, z, y, black);
    // Two 3-pixel diagonals at each end make the arrowheads, pointing outward at u and at z.
    trace.line(u, y, u + 3, y + 3, black);
    trace.line(u, y, u + 3, y - 3, black);
    trace.line(z, y, z - 3, y + 3, black);
    trace.line(z, y, z - 3, y - 3, black);
    trace.setForeColor(black);
    trace.currentX = pointerX;
    // The text sits 13 rows above the span line.
    trace.currentY = y - 13;
    trace.print(m.text, false);
}

void ByteMeasurementRenderer::Draw(std::span<PictureBox *const> traces, PictureBox &pointed, uint8_t value,
                                   double pointerX) const
{
    const QColor black(Qt::black);
    for (PictureBox *trace : traces) {
        trace->setForeColor(black);
        // Every trace gets the same 30-pixel line from row 0, so the pointer shows across all of
        // them.
        trace->line(pointerX, 0, pointerX, 30, black);
    }
    // In its fore colour: black on a ticked trace, a trace of its own keeps its colour.
    pointed.currentX = pointerX + 2;
    // The byte text sits 11 rows above the pointed trace's mid row, just right of the line.
    pointed.currentY = middleRow(pointed) - 11;
    pointed.print(QStringLiteral("0x") + QString::fromStdString(numtext::hex(value)), false);
}

} // namespace quelb::display
