// Mouse editing on the traces: the Select tool makes the selection and
// toggles bits by double-clicking; the Zoom-and-Scroll tool zooms, scrolls
// and toggles or paints bits with the middle button. Nothing is saved for Undo.
#include "generatorrules.h"
#include "sgform.h"
#include "sgmodule.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>

namespace quelb::siggen {

using display::ToSample;

namespace {
constexpr int LeftButton = 1, RightButton = 2, MiddleButton = 4;

// Indexes outside the buffer reach the library as ones it ignores.
uint32_t libraryIndex(double sample)
{
    return static_cast<uint32_t>(ToSample(sample));
}

void toggleBit(double sample, int signal)
{
    const uint32_t i = libraryIndex(sample);
    SetData(i, static_cast<uint8_t>(LoggedData(i) ^ (1 << signal)));
}
} // namespace

void SGModule::WaveDblClick()
{
    WaveDoubleClicked = true;
}

void SGModule::WaveMouseDownEvent(int index, int button, double x, double)
{
    WaveDoubleClicked = false;
    WaveMouseDown = true;
    WaveDragged = false;
    WaveDownButton = button;
    WaveDownX = x;
    if (SelectTool) {
        const int32_t sample = ToSample(SelectPosition(*this, x));
        if (!(window_->Display.Wave[static_cast<size_t>(index)]->pressModifiers() & Qt::ShiftModifier)) {
            SelectedChannel = static_cast<int16_t>(index);
            SelectionStart = sample;
        }
        SelectionEnd = sample;
        RefreshDisplay();
        return;
    }
    WaveDownSample = ZoomPosition(*this, x);
    PaintBitWasSet = static_cast<uint8_t>((LoggedData(libraryIndex(WaveDownSample)) >> index) & 1);
}

void SGModule::WaveMouseMoveEvent(int index, int button, double x, double)
{
    if (!WaveMouseDown)
        return;
    if (SelectTool) {
        WaveDragged = true;
        const int32_t sample = ToSample(SelectPosition(*this, x));
        SelectionEnd = sample;
        // X and O bracket the selection, the upper one just past its last sample.
        if (sample < SelectionStart) {
            CursorO = sample;
            CursorX = ToSample(static_cast<double>(SelectionStart) + 1);
        } else {
            CursorX = SelectionStart;
            CursorO = ToSample(static_cast<double>(sample) + 1);
        }
        RefreshDisplay();
        return;
    }
    if (button & (LeftButton | RightButton)) {
        DragPan(x);
    } else if (button & MiddleButton) {
        WaveDragged = true;
        paintFromPress(index, ZoomPosition(*this, x));
        RefreshDisplay();
    }
}

void SGModule::paintFromPress(int signal, double position)
{
    // One block call: every painted sample takes the inverse of the pressed bit.
    const PaintRange range = PaintedSamples(WaveDownSample, position);
    const double first = std::max(range.first, 0.0);
    const double last = std::min(range.last, static_cast<double>(NumberOfSamples) - 1);
    if (first <= last)
        SetBlockData(libraryIndex(first), libraryIndex(last), static_cast<uint8_t>(signal), PaintBitWasSet ? 0 : 1);
}

void SGModule::WaveMouseUpEvent(int index, int button, double x, double)
{
    if (SelectTool) {
        if (index == SelectedChannel && !WaveDragged && SelectionStart == SelectionEnd && WaveDoubleClicked) {
            toggleBit(SelectionStart, SelectedChannel);
            RefreshDisplay();
        }
    } else if (!WaveDragged) {
        if (button == LeftButton) {
            ZoomInClick();
        } else if (button == MiddleButton) {
            toggleBit(ZoomPosition(*this, x), index);
            RefreshDisplay();
        } else if (button == RightButton) {
            ZoomOutClick();
        }
    }
    WaveMouseDown = false;
}

} // namespace quelb::siggen
