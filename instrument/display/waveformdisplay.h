#pragma once
// The redraw of a logic capture window: the traces, the markers, the time
// ruler with the readouts and the overview, composed from the renderers over
// the columns the library computes once per redraw.
#include "picturebox.h"
#include "renderers.h"
#include "screencolumns.h"
#include "viewstate.h"

#include <QLabel>
#include <array>
#include <span>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quelb::display {

using toolkit::PictureBox;

// The window's display pictures, under their designer names.
struct DisplayPictures {
    PictureBox *TimeStamp = nullptr;           // the time ruler
    std::array<PictureBox *, 8> Wave{};        // one trace per signal
    PictureBox *XWindow = nullptr;             // the cursor strip
    PictureBox *Overview = nullptr;
    PictureBox *XValue = nullptr;
    PictureBox *OValue = nullptr;
    PictureBox *TValue = nullptr;
    PictureBox *XtoOValue = nullptr;
    QLabel *XtoOCaption = nullptr;            // the label beside XtoOValue
};

// What the redraw reads besides the view.
struct DisplaySource {
    const uint8_t *LogicBuffer = nullptr;
    int32_t NumberOfSamples = 0;
    uint8_t RateCode = 0;
    bool InternalClock = true;
    // While a capture runs the worker writes the buffer: the redraw then
    // shows the view without reading a sample.
    bool Capturing = false;
    std::array<uint32_t, 10> TraceColors{};   // &HBBGGRR per signal
};

// How a program's display differs from the logic analyzer's.
struct DisplayStyle {
    bool SampleValues = true;        // readouts add the sample value at each marker
    QString CursorsCaption = QStringLiteral(" Cursors");
    int CursorsColour = 8;           // palette number of the caption in the cursor strip
    QString OverviewCaption = QStringLiteral(" Overview"); // empty: none
};

// A grey band behind the traces from column a to column b (0 <= a, b <= W),
// on one trace or on all eight; drawn before the ruler and the traces.
struct SelectionBand {
    double a = 0;
    double b = 0;
    int channel = 0;                 // -1: every trace
};
// The band of a view (once the redraw has placed it), or none.
using BandOf = std::function<std::optional<SelectionBand>(const ViewState &view, int width)>;

// The four readout texts of the view: times (with the internal clock) and
// sample values at the X cursor, the O cursor and the trigger, and the X to O
// distance.
struct ReadoutTexts {
    QString XValue, OValue, TValue, XtoOValue;
};
ReadoutTexts MakeReadouts(const ViewState &view, const DisplaySource &source, bool sampleValues = true);

// The nine ruler labels of a trace `width` columns wide; none with the external clock.
std::vector<QString> RulerLabels(const ViewState &view, const DisplaySource &source, int width);

// The overview bar's marks: positions as fractions of a buffer of
// numberOfSamples (all 0 for an empty buffer), the view `width` columns wide.
OverviewRenderer::Marks OverviewMarks(const ViewState &view, int32_t numberOfSamples, int width);

// Creates the display pictures at their designed places: the ruler, the
// traces and the cursor strip on the window, the overview and the readouts in
// the frame "Display Control".
DisplayPictures BuildDisplayPictures(QWidget *window, QWidget *displayControlFrame);

// Moves the inverted hairline over the traces to column x: the old line is
// inverted back first, so the pixels under it return.
void DrawHairline(std::span<PictureBox *const> traces, ViewState &view, double x);

class WaveformDisplay {
public:
    explicit WaveformDisplay(const DisplayPictures &pictures, DisplayStyle style = {})
        : pictures_(pictures), style_(std::move(style))
    {
    }

    // Trace width W in columns.
    int TraceWidth() const;

    void RefreshDisplay(ViewState &view, const DisplaySource &source, const BandOf &bandOf = {});
    void DrawTimeAxisAndReadouts(ViewState &view, const DisplaySource &source);
    void DrawOverview(const ViewState &view, const DisplaySource &source);

    const ScreenColumns &Columns() const { return columns_; }
    const DisplayPictures &Pictures() const { return pictures_; }

private:
    DisplayPictures pictures_;
    DisplayStyle style_;
    ScreenColumns columns_;
};

} // namespace quelb::display
