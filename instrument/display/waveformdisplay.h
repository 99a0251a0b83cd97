#pragma once
// The redraw of a logic capture window: the traces, the markers, the time
// ruler with the readouts and the overview, composed from the renderers over
// the columns the library computes once per redraw.
#include "picturebox.h"
#include "screencolumns.h"
#include "viewstate.h"

#include <QLabel>
#include <array>
#include <span>
#include <cstdint>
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

// The four readout texts of the view: times (with the internal clock) and
// sample values at the X cursor, the O cursor and the trigger, and the X to O
// distance.
struct ReadoutTexts {
    QString XValue, OValue, TValue, XtoOValue;
};
ReadoutTexts MakeReadouts(const ViewState &view, const DisplaySource &source);

// The nine ruler labels of a trace `width` columns wide; none with the external clock.
std::vector<QString> RulerLabels(const ViewState &view, const DisplaySource &source, int width);

// Creates the display pictures at their designed places: the ruler, the
// traces and the cursor strip on the window, the overview and the readouts in
// the frame "Display Control".
DisplayPictures BuildDisplayPictures(QWidget *window, QWidget *displayControlFrame);

// Moves the inverted hairline over the traces to column x: the old line is
// inverted back first, so the pixels under it return.
void DrawHairline(std::span<PictureBox *const> traces, ViewState &view, double x);

class WaveformDisplay {
public:
    explicit WaveformDisplay(const DisplayPictures &pictures) : pictures_(pictures) {}

    // Trace width W in columns.
    int TraceWidth() const;

    void RefreshDisplay(ViewState &view, const DisplaySource &source);
    void DrawTimeAxisAndReadouts(ViewState &view, const DisplaySource &source);
    void DrawOverview(const ViewState &view, const DisplaySource &source);

    const ScreenColumns &Columns() const { return columns_; }
    const DisplayPictures &Pictures() const { return pictures_; }

private:
    DisplayPictures pictures_;
    ScreenColumns columns_;
};

} // namespace quelb::display
