#pragma once
// The redraw of the mixed-signal window: the logic traces of the shared
// display, the analog trace with its grid, level lines and Y cursors, the
// time ruler with its readouts, the markers over all nine traces and the
// overview, composed from the renderers over the columns the library
// computes once per redraw.
#include "levels.h"
#include "screencolumns.h"
#include "waveformdisplay.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace quelb::mso {

class MsoModule;
using toolkit::PictureBox;

// The analog trace and the measurement readouts, under their designer names.
struct MsoPictures {
    PictureBox *Wave8 = nullptr;      // the analog trace, Wave(8)
    PictureBox *YWindow = nullptr;    // the Y cursor strip right of it
    PictureBox *FreqX = nullptr;      // 1/dX
    PictureBox *MaxValue = nullptr, *MinValue = nullptr;
    PictureBox *Y1Value = nullptr, *Y2Value = nullptr, *DeltaY = nullptr;
    PictureBox *FreqValue = nullptr, *PeriodValue = nullptr;
    PictureBox *TopValue = nullptr, *BottomValue = nullptr;
};

// Readout texts: "  " + volts ("##0.0#") + "V", and the frequency and period
// of a crossing period.
QString VoltsReadout(float volts);
struct FrequencyTexts {
    QString frequency, period;
};
FrequencyTexts FrequencyReadouts(double periodSeconds);
// " " and 1 / |dX| with its unit; empty when dX is 0.
QString ReciprocalReadout(double dxNs);

// The time readouts: " " and the times of X1, X2 and the trigger relative to
// the view's reference, of X2 relative to X1 (dX) and its reciprocal (1/dX).
struct TimeReadoutTexts {
    QString XValue, OValue, TValue, XtoOValue, FreqX;
};
TimeReadoutTexts MakeTimeReadouts(const display::ViewState &view, uint8_t rateCode);

// A readout picture cleared and written.
void readout(PictureBox &box, const QColor &colour, const QString &value);

class MsoDisplay {
public:
    MsoDisplay(const display::DisplayPictures &shared, const MsoPictures &analog)
        : shared_(shared), analog_(analog) {}

    // Columns of the traces: the width of Wave(0), at most 4095.
    int TraceWidth() const;

    void RefreshDisplay(MsoModule &m);
    void DrawTimeAxisAndReadouts(MsoModule &m);
    // Its pieces: the analog trace's eight rows and nine division lines over
    // `width` columns; the times of X1, X2 and the trigger, dX and 1/dX.
    void DrawAnalogGrid(int width);
    void DrawTimeReadouts(MsoModule &m);
    void DrawScopeTrace(MsoModule &m);
    void DrawOverview(MsoModule &m);

    // Pieces of the analog trace's redraw that every analog program shares.
    // The zero line, the trigger level's "T" (and its line when triggerLine)
    // and the Y cursors' lines (when shown) and labels, at the trace position
    // offsetVolts and the module's volts per division.
    void DrawLevelMarks(const MsoModule &m, float offsetVolts, float triggerVolts, bool triggerLine);
    // Fills the level histogram from the columns and shows what it and the
    // cursors measure: Top, Bottom, Min, Max, Y1, Y2 and dY. Returns the
    // trace's lowest and highest counts.
    TraceExtremes ShowLevelReadouts(const MsoModule &m, std::span<const uint32_t> minima,
                                    std::span<const uint32_t> maxima);
    // The "Cursors" caption under the traces and the trigger, X2 and X1 marks
    // over all nine traces, at the columns `column` gives for their samples.
    void DrawCursorMarks(const MsoModule &m, const std::function<double(int32_t sample)> &column);

    const std::vector<uint32_t> &ColumnMin() const { return columnMin_; }

private:
    display::DisplayPictures shared_;
    MsoPictures analog_;
    display::ScreenColumns columns_;
    std::vector<uint32_t> columnMin_, columnMax_;
};

} // namespace quelb::mso
