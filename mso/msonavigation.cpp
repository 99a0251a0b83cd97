// MsoModule: the navigation that differs from the logic analyzer's: the X
// cursor switch, cursor placement, the measurement and drags over the analog
// trace and the click zoom around the pointer.
#include "msomodule.h"

#include "analogscale.h"
#include "msoform.h"
#include "navigation.h"

namespace quelb::mso {

void MsoModule::Command21Click()
{
    ShowXCursors = !ShowXCursors;
    msoForm().Command21->setText(ShowXCursors ? QStringLiteral("Off") : QStringLiteral("On"));
    RefreshDisplay();
}

void MsoModule::XWindowMouseDown(int button, double x)
{
    ShowXCursors = true;
    msoForm().Command21->setText(QStringLiteral("Off"));
    WJModule::XWindowMouseDown(button, x);
}

void MsoModule::InstaMeasure(int index, double x)
{
    // A calibration capture writes the buffers with Capturing false.
    if (CaptureWritesBuffers())
        return;
    if (index == AnalogTraceIndex)
        InstaMeasureAnalog(x);
    else
        WJModule::InstaMeasure(index, x);
}

void MsoModule::InstaMeasureAnalog(double x)
{
    if (InstaMode() == display::MeasureMode::Byte)
        MeasureByte(*msoForm().Analog.Wave8, x);
}

void MsoModule::DragWave(int index, double x, double y)
{
    if (WaveMouseDown && index == AnalogTraceIndex)
        DragTraceVertically(y);
    DragPan(x);
}

bool MsoModule::DragTraceVertically(double y)
{
    const double rowsUp = WaveDownY - y;
    if (rowsUp == 0)
        return false;
    VoltsPerPixel = VoltsPerRow(VoltsPerDiv, TraceHeight(), VerticalDivisions);
    const int32_t tenths = OffsetDragTenths(VoltsPerPixel, rowsUp);
    QScrollBar &offset = *msoForm().Ch1Offset;
    const int32_t value = offset.value() - tenths;
    // The drag stops one step short of the bar's ends.
    if (value > offset.minimum() && value < offset.maximum())
        offset.setValue(value);
    if (tenths == 0)
        return false;   // smaller moves add up from the anchor
    WaveDownY = y;
    return true;
}

void MsoModule::ClickZoom(int button, double x)
{
    const bool in = (button & 1) != 0;
    if (!in && !((button & 2) && !(button & 4)))
        return;
    const double clicked = display::PointerSample(*this, x);
    // The knob redraws as it turns; the view is redrawn once, re-anchored.
    SuppressRedraw = true;
    if (in)
        ZoomInClick();
    else
        ZoomOutClick();
    SuppressRedraw = false;
    display::PlaceSampleAt(*this, clicked, x);
    RefreshDisplay();
}

} // namespace quelb::mso
