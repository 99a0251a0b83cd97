/*
 * Builds the picture boxes of the waveform window and redraws them from a ViewState and a
 * DisplaySource. RefreshDisplay reads the zoom mirrors, keeps the centre within the buffer and
 * computes the trace columns. It then clears the traces, shades any selection band and draws the
 * ruler and readouts, the cursor strip, the traces, the markers and the overview, in that order.
 * RulerLabels, MakeReadouts and OverviewMarks only compute texts or fractions; the renderers do
 * the drawing.
 */
#include "waveformdisplay.h"

#include "colors.h"
#include "controls.h"
#include "numbertext.h"
#include "numtext.h"
#include "quelbpod/quelbpod.h"
#include "renderers.h"
#include "timetext.h"

namespace quelb::display {

using toolkit::paletteColor;
using toolkit::twipsRect;

namespace {

// Each box takes its background from the parent's window colour, so an empty box blends into the
// window.
PictureBox *picture(QWidget *parent, QRect place, const QString &tip = {})
{
    auto *box = new PictureBox(parent);
    box->setGeometry(place);
    box->setToolTip(tip);
    box->setBackColor(parent->palette().color(QPalette::Window));
    return box;
}

QString readoutValue(int32_t sample)
{
    // A negative sample reads as a huge index, which the library clamps to
    // the last sample.
    return QStringLiteral(" HexValue:") +
           QString::fromStdString(numtext::hex(LoggedData(static_cast<uint32_t>(sample))));
}

void drawReadout(PictureBox &box, const QColor &colour, const QString &text)
{
    box.clear();
    box.setForeColor(colour);
    box.print(text, false);
}

} // namespace

// The eight trace boxes are stacked 360 apart but are 375 tall, so each overlaps the next by 15 in
// twipsRect units.
DisplayPictures BuildDisplayPictures(QWidget *window, QWidget *frame)
{
    DisplayPictures p;
    p.TimeStamp = picture(window, twipsRect(2640, 0, 10215, 255));
    QFont ruler(QStringLiteral("Arial"));
    ruler.setPointSizeF(6.75);
    p.TimeStamp->setFont(ruler);
    for (int i = 0; i < 8; ++i)
        p.Wave[i] = picture(window, twipsRect(2640, 240 + 360 * i, 10215, 375));
    p.XWindow = picture(window, twipsRect(2640, 3120, 10215, 255));
    QFont strip(QStringLiteral("Arial"));
    strip.setPointSizeF(8.25);
    strip.setBold(true);
    p.XWindow->setFont(strip);
    p.Overview = picture(frame, twipsRect(120, 240, 4335, 255),
                         QStringLiteral("Overview of entire capture buffer.  Click here to center the viewing "
                                        "screen around that portion of the buffer."));
    p.XValue = picture(frame, twipsRect(2520, 600, 1935, 255),
                       QStringLiteral("Time at the X cursor relative to the setting below"));
    p.OValue = picture(frame, twipsRect(2520, 840, 1935, 255),
                       QStringLiteral("Time at the O cursor relative to the setting below"));
    p.TValue = picture(frame, twipsRect(2520, 1080, 1935, 255),
                       QStringLiteral("Time at the Trigger position relative to the setting below"));
    p.XtoOValue = picture(frame, twipsRect(2520, 1440, 1935, 255),
                          QStringLiteral("Time delta from the X Cursor to the O Cursor"));
    p.XtoOCaption = new QLabel(QStringLiteral("X to O"), frame);
    p.XtoOCaption->setGeometry(twipsRect(2040, 1440, 480, 255));
    return p;
}

// The trace width comes from trace box 0 alone; all eight boxes are given the same width when
// built.
int WaveformDisplay::TraceWidth() const
{
    return TraceColumns(pictures_.Wave[0]->width());
}

// The steps run in order. The mirrors must be read before KeepCentreInBuffer uses them, the
// columns must be computed before the traces are drawn, and the band is shaded before the traces
// so they stay visible over it.
void WaveformDisplay::RefreshDisplay(ViewState &view, const DisplaySource &source, const BandOf &bandOf)
{
    const int w = TraceWidth();
    // Clearing the traces erases any hairline, so the flag is dropped; otherwise the next
    // DrawHairline would invert the old column again and leave a stray line.
    view.HairlineShown = false;
    ReadZoomMirrors(view);
    KeepCentreInBuffer(view, w, source.NumberOfSamples);
    // While capturing, or when there is no buffer, the columns are emptied instead of computed, so
    // the traces draw nothing.
    if (source.Capturing || source.LogicBuffer == nullptr)
        columns_.Empty(w);
    else
        columns_.Compute(source.LogicBuffer, view, w);

    for (PictureBox *trace : pictures_.Wave)
        trace->clear();
    // A band with channel -1 shades all eight traces; any other channel shades only its own trace.
    if (const std::optional<SelectionBand> band = bandOf ? bandOf(view, w) : std::nullopt) {
        for (int i = 0; i < 8; ++i) {
            if (band->channel == -1 || band->channel == i)
                pictures_.Wave[i]->box(band->a, 0, band->b, pictures_.Wave[i]->height(), paletteColor(7), true);
        }
    }
    DrawTimeAxisAndReadouts(view, source);

    PictureBox &strip = *pictures_.XWindow;
    strip.clear();
    strip.currentX = 1;
    strip.currentY = 0;
    strip.setForeColor(paletteColor(style_.CursorsColour));
    strip.print(style_.CursorsCaption, false);

    const LogicTraceRenderer trace;
    for (int i = 0; i < 8; ++i)
        trace.Draw(*pictures_.Wave[i], columns_.TraceVectors(i), w, toolkit::bgrColor(source.TraceColors[i]));

    const MarkerRenderer trigger{paletteColor(4), paletteColor(12), QStringLiteral("T")};
    const MarkerRenderer cursorO{paletteColor(2), paletteColor(10), QStringLiteral("O")};
    const MarkerRenderer cursorX{paletteColor(1), paletteColor(9), QStringLiteral("X")};
    // The markers go after the traces, so they are drawn over them, in the order trigger, O, X.
    trigger.Draw(pictures_.Wave, strip, ColumnOf(view, view.TriggerSample), w);
    cursorO.Draw(pictures_.Wave, strip, ColumnOf(view, view.CursorO), w);
    cursorX.Draw(pictures_.Wave, strip, ColumnOf(view, view.CursorX), w);

    DrawOverview(view, source);
}

// Returns nine labels at the tenths of the visible span; they are empty without the internal
// clock. Example: start 0 at 2 samples per column over 681 columns covers 1362 samples, so the
// first label is for sample 136.2, rounded to 136.
std::vector<QString> RulerLabels(const ViewState &view, const DisplaySource &source, int width)
{
    std::vector<QString> labels;
    if (!source.InternalClock)
        return labels;
    const double visible = VisibleSamples(view, width);
    for (int k = 1; k <= 9; ++k)
        labels.push_back(QString::fromStdString(
            FormatTime(view, source.RateCode, ToSample(view.ScreenStart + k * visible / 10))));
    return labels;
}

// Each readout shows a time only when the internal clock runs, and a hex value only when values
// are wanted and no capture is running.
ReadoutTexts MakeReadouts(const ViewState &view, const DisplaySource &source, bool sampleValues)
{
    auto readout = [&](int32_t sample) {
        QString text;
        if (source.InternalClock)
            text = QStringLiteral(" ") + QString::fromStdString(FormatTime(view, source.RateCode, sample));
        if (sampleValues && !source.Capturing)
            text += readoutValue(sample);
        return text;
    };
    ReadoutTexts texts{readout(view.CursorX), readout(view.CursorO), readout(view.TriggerSample), {}};
    if (source.InternalClock) {
        // A copy with TimeReference 1 measures O from X, whatever origin the view itself uses.
        ViewState fromX = view;
        fromX.TimeReference = 1;
        texts.XtoOValue = QStringLiteral(" ") +
                          QString::fromStdString(TimeText(SampleTimeNs(fromX, source.RateCode, view.CursorO)));
    } else {
        // Counted from X to O, the same direction as the time readout.
        const double samples = static_cast<double>(view.CursorO) - view.CursorX;
        texts.XtoOValue = toolkit::numberText(samples) + QStringLiteral(" samples");
    }
    return texts;
}

// Reads the mirrors itself, so the ruler follows ScaleP and SubScale even when no RefreshDisplay
// ran before.
void WaveformDisplay::DrawTimeAxisAndReadouts(ViewState &view, const DisplaySource &source)
{
    const int w = TraceWidth();
    ReadZoomMirrors(view);
    pictures_.TimeStamp->clear();
    RulerRenderer().Draw(pictures_.Wave, *pictures_.TimeStamp, w, RulerLabels(view, source, w));

    const ReadoutTexts texts = MakeReadouts(view, source, style_.SampleValues);
    drawReadout(*pictures_.XValue, paletteColor(1), texts.XValue);
    drawReadout(*pictures_.OValue, paletteColor(2), texts.OValue);
    drawReadout(*pictures_.TValue, paletteColor(4), texts.TValue);
    drawReadout(*pictures_.XtoOValue, paletteColor(0), texts.XtoOValue);
}

// Each mark is a fraction of the buffer: a ScreenStart of 524288 in 1048576 samples gives 0.5. An
// empty buffer leaves the default marks, avoiding a division by zero.
OverviewRenderer::Marks OverviewMarks(const ViewState &view, int32_t numberOfSamples, int width)
{
    OverviewRenderer::Marks marks;
    if (numberOfSamples != 0) {
        const double n = numberOfSamples;
        marks.viewStart = view.ScreenStart / n;
        marks.viewWidth = VisibleSamples(view, width) / n;
        marks.trigger = view.TriggerSample / n;
        marks.cursorO = view.CursorO / n;
        marks.cursorX = view.CursorX / n;
    }
    return marks;
}

void WaveformDisplay::DrawOverview(const ViewState &view, const DisplaySource &source)
{
    OverviewRenderer overview;
    overview.caption = style_.OverviewCaption;
    overview.Draw(*pictures_.Overview, OverviewMarks(view, source.NumberOfSamples, TraceWidth()));
}

// Inverting a column twice restores it, so inverting the previous column erases the old hairline
// before the new one is drawn. The mode is set back to Copy after each line.
void DrawHairline(std::span<PictureBox *const> traces, ViewState &view, double x)
{
    const auto invertLine = [traces](int32_t column) {
        for (PictureBox *trace : traces) {
            trace->setDrawMode(PictureBox::DrawMode::Invert);
            trace->line(column, 0, column, trace->height(), Qt::black);
            trace->setDrawMode(PictureBox::DrawMode::Copy);
        }
    };
    if (view.HairlineShown)
        invertLine(view.HairlineX);
    // x is rounded half to even and saturated to int32 to give the column.
    const int32_t column = ToSample(x);
    invertLine(column);
    view.HairlineX = column;
    view.HairlineShown = true;
}

} // namespace quelb::display
