// WJModule: moving the view, the cursors, the on-the-fly measurement and the
// pattern search.
#include "wjmodule.h"

#include "captureview.h"
#include "form1.h"
#include "navigation.h"
#include "screencolumns.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>
#include <cmath>

namespace quelb::instrument {

// Columns come from the width of the first trace; every zoom, centring, measurement and scroll
// here uses this width.
int WJModule::TraceWidth() const
{
    return display::TraceColumns(form_->Display.Wave[0]->width());
}

void WJModule::CenterDisplayOn(int32_t sample)
{
    display::CenterDisplayOn(*this, sample, TraceWidth());
}

// Redraws only when ZoomIn reports a change, so a click at the zoom limit draws nothing.
void WJModule::ZoomInClick()
{
    if (display::ZoomIn(*this, TraceWidth()))
        RefreshDisplay();
}

void WJModule::ZoomOutClick()
{
    if (display::ZoomOut(*this, TraceWidth(), NumberOfSamples))
        RefreshDisplay();
}

// Unlike the zoom in and out buttons, this one always redraws.
void WJModule::ZoomAllClick()
{
    display::ZoomAll(*this, TraceWidth(), NumberOfSamples);
    RefreshDisplay();
}

void WJModule::CenterOnClick(int32_t sample)
{
    CenterDisplayOn(sample);
    RefreshDisplay();
}

void WJModule::TimeReferenceClick(uint8_t reference)
{
    TimeReference = reference;
    RefreshDisplay();
}

// The press centres at once on the sample that x stands for along the overview's width; the flag
// lets moves follow until release.
void WJModule::OverviewMouseDown(int, double x)
{
    CenterDisplayOn(display::OverviewSample(x, form_->Display.Overview->width(), NumberOfSamples));
    RefreshDisplay();
    OverviewDragging = true;
}

void WJModule::OverviewMouseMove(int, double x, double)
{
    if (!OverviewDragging)
        return;
    CenterDisplayOn(display::OverviewSample(x, form_->Display.Overview->width(), NumberOfSamples));
    RefreshDisplay();
}

void WJModule::OverviewMouseUp()
{
    OverviewDragging = false;
}

// The first step uses RepeatScroller::FirstStep, and the view is redrawn even when MoveScreenStart
// refused the move.
void WJModule::ScrollPress(int direction)
{
    // A start that would leave the 32-bit range stays; the repeat still starts.
    display::MoveScreenStart(*this, direction * display::ScrollSamples(*this, toolkit::RepeatScroller::FirstStep));
    RefreshDisplay();
}

// Returning false on a refused move lets the repeating caller stop.
bool WJModule::ScrollTick(int direction, int step)
{
    if (!display::MoveScreenStart(*this, direction * display::ScrollSamples(*this, step)))
        return false;
    RefreshDisplay();
    return true;
}

// Only bit 1 (left) places X; right or middle alone places O.
void WJModule::XWindowMouseDown(int button, double x)
{
    const int32_t sample = display::CursorSampleAt(*this, x);
    if (button & 1)
        CursorX = sample;
    else
        CursorO = sample;
    RefreshDisplay();
}

void WJModule::XWindowMouseMove(double x)
{
    DrawHairline(x);
}

void WJModule::DrawHairline(double x)
{
    display::DrawHairline(form_->Display.Wave, *this, x);
}

// WaveDragged is cleared so that a release without a pan counts as a click.
void WJModule::WaveMouseDownEvent(int, int button, double x, double y)
{
    WaveMouseDown = true;
    WaveDragged = false;
    WaveDownButton = button;
    WaveDownX = x;
    WaveDownY = y;
}

void WJModule::WaveMouseUpEvent(int, int button, double x, double)
{
    if (!WaveDragged)
        ClickZoom(button, x);
    WaveMouseDown = false;
}

// x is unused here; right together with middle does nothing.
void WJModule::ClickZoom(int button, double)
{
    // Around the centre of the view, as the zoom buttons do.
    if (button & 1)
        ZoomInClick();
    else if ((button & 2) && !(button & 4))
        ZoomOutClick();
}

// The measurement runs on every move, held or not; the pan follows it.
void WJModule::WaveMouseMoveEvent(int index, int, double x, double y)
{
    // While a capture runs the buffer is the worker's.
    if (!DataValid || Capturing)
        return;
    if (InstaMode() != display::MeasureMode::Off)
        InstaMeasure(index, x);
    DragWave(index, x, y);
}

void WJModule::DragWave(int, double x, double)
{
    DragPan(x);
}

// The first checked option wins, tested in the order Width, Frequency, Period, Byte.
display::MeasureMode WJModule::InstaMode() const
{
    using display::MeasureMode;
    if (form_->InstaWidth->isChecked())
        return MeasureMode::Width;
    if (form_->InstaFreq->isChecked())
        return MeasureMode::Frequency;
    if (form_->InstaPeriod->isChecked())
        return MeasureMode::Period;
    if (form_->InstaByte->isChecked())
        return MeasureMode::Byte;
    return MeasureMode::Off;
}

// The redraw before drawing clears the previous measurement, so only the new one shows.
void WJModule::InstaMeasure(int index, double x)
{
    const auto &traces = form_->Display.Wave;
    if (index < 0 || index >= static_cast<int>(traces.size()))
        return;
    const display::MeasureMode mode = InstaMode();
    if (mode == display::MeasureMode::Byte) {
        MeasureByte(*traces[index], x);
        return;
    }
    const display::PulseMeasurement measurement =
        display::MeasurePulse(*this, RateCode, NumberOfSamples, index, x, TraceWidth(), mode);
    RefreshDisplay();
    display::PulseMeasurementRenderer().Draw(*traces[index], measurement, x);
}

void WJModule::MeasureByte(toolkit::PictureBox &pointed, double x)
{
    const uint8_t value = display::ByteAt(*this, NumberOfSamples, x);
    RefreshDisplay();
    display::ByteMeasurementRenderer().Draw(form_->Display.Wave, pointed, value, x);
}

// The anchor moves only when a pan happens: if moves of 1.5 and then 2.5 samples arrive, the first
// does nothing and the second pans by 2.5 from the original anchor.
bool WJModule::DragPan(double x)
{
    if (!WaveMouseDown)
        return false;
    const double samples = display::DragSamples(*this, WaveDownX, x);
    // Small moves add up until they amount to 2 samples.
    if (std::fabs(samples) < 2)
        return false;
    WaveDragged = true;
    CenterDisplayOn(display::ToSample(CenterSample + samples));
    WaveDownX = x;
    RefreshDisplay();
    return true;
}

void WJModule::InstaOffClick()
{
    RefreshDisplay();
}

void WJModule::FindNextClick()
{
    Find(true);
}

void WJModule::FindPreviousClick()
{
    Find(false);
}

bool WJModule::BufferSearchable() const
{
    return DataValid && !Capturing;
}

// The patterns are rebuilt from the trigger buttons before each search, which starts at
// CenterSample (negative counts as 0); -1 means no match and beeps, and the view is redrawn either
// way.
void WJModule::Find(bool forward)
{
    if (!BufferSearchable())
        return;
    BuildTriggerPatterns();
    const int32_t found = SearchForTrigger(TriggerPatterns.data(), static_cast<uint32_t>(TriggerSteps),
                                           static_cast<uint32_t>(std::max(CenterSample, 0)), forward ? 1 : 0);
    if (found == -1)
        services_.beep();
    else
        CenterDisplayOn(found);
    RefreshDisplay();
}

} // namespace quelb::instrument
