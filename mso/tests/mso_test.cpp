// The mixed-signal window headless: start-up, pod watch, exit, EEPROM dump,
// captures on the simulated pod and what the display draws.
#include "mso_fixture.h"

#include "analogscale.h"
#include "clock.h"
#include "colors.h"
#include "streaming_clock.h"
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSettings>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <thread>

using namespace quelb::mso;
using quelb::toolkit::bgrColor;
using quelb::toolkit::WindowTest;


TEST_F(Mso, WithoutAPodStartsInDemoModeOnCh1)
{
    // Load is called with no simulated pod plugged in, so start-up falls back to demo mode. The
    // log shows one failed init followed by two buffer allocations, and the calibration, channel
    // and knob values checked below are the defaults that fallback leaves.
    form->Load();
    EXPECT_TRUE(module->DemoMode);
    EXPECT_TRUE(module->InitDone);
    EXPECT_EQ(module->OutputLog, QStringList({"InitFailed", "BufferAllocated", "BufferAllocated"}));
    EXPECT_EQ(form->DemoOn->text(), "No Quelb");
    EXPECT_EQ(form->PodList->itemText(0), "Demo");
    EXPECT_EQ(module->MaxRateCode, 167);
    EXPECT_EQ(module->RateCode, 167);
    EXPECT_EQ(stored("MaxRate"), "") << "no speed test ran, so none is stored";
    // 1048576 samples is 1024 × 1024, which the size list shows as " 1 M" with a leading space.
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_NE(module->LogicBuffer, nullptr);
    EXPECT_NE(module->ScopeBuffer, nullptr);
    EXPECT_EQ(module->Calibration.Ch1VoltsPerCount, 0.078125f);
    EXPECT_EQ(module->Calibration.Ch2ZeroCount, 128.0f);
    EXPECT_EQ(module->ChannelCode, quelb::calibration::Ch1Code);
    EXPECT_EQ(form->SignalLabel8->text(), "CH 1");
    EXPECT_EQ(module->VoltsDivIndex, 7);
    EXPECT_EQ(module->TimebaseIndex, 16);
    EXPECT_EQ(module->VoltsPerDiv, 5.0f);
    EXPECT_TRUE(services.playedSounds.isEmpty()) << "start-up stays silent";
    EXPECT_EQ(form->SizeList->itemText(0), " 1 M");
    // 2 us/div at 16 Msps over the trace's ten divisions.
    EXPECT_FLOAT_EQ(module->FractionalSamplesPerPixel,
                    float(0.000002 * 16e6 / (form->Analog.Wave8->width() / 10.0)));
    // Writes a picture of the laid-out form into the build directory for viewing; the save result
    // is not checked.
    form->grab().save(QStringLiteral(QUELB_BUILD_DIR "/mso-layout.png"));
}

// Encoded values are placed at EEPROM offsets 96, 100, 104 and 108 before Load. Start-up keeps the
// CH1 volts and both zero counts. It replaces the CH2 volts value with the same 0.078125 seen in
// demo mode, and writes bytes back at offsets 100 to 103.
TEST_F(MsoOnPod, StartUpReadsTheCalibrationAndRepairsWhatIsOutOfRange)
{
    using quelb::calibration::EncodeCalibrationValue;
    // Encodes a float and copies the bytes into a vector for setEepromContents; the encoder's
    // result is dereferenced unchecked, so these inputs must encode.
    auto bytes = [](float v) {
        const auto b = *EncodeCalibrationValue(v);
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    pod->setEepromContents(96, bytes(0.08f));
    pod->setEepromContents(100, bytes(0.05f));
    pod->setEepromContents(104, bytes(120));
    pod->setEepromContents(108, bytes(140));
    form->Load();
    EXPECT_FALSE(module->DemoMode);
    EXPECT_EQ(form->DemoOn->text(), "Quelb OK");
    EXPECT_EQ(module->OutputLog.first(), "InitOK");
    EXPECT_EQ(module->RateCode, 247);
    // The expected CH1 value is an encode-then-decode round trip rather than 0.08, because the
    // stored form need not hold 0.08 exactly.
    EXPECT_EQ(module->Calibration.Ch1VoltsPerCount, quelb::calibration::DecodeCalibrationValue(
                                                        *EncodeCalibrationValue(0.08f)));
    EXPECT_EQ(module->Calibration.Ch2VoltsPerCount, 0.078125f);
    EXPECT_EQ(module->Calibration.Ch1ZeroCount, 120.0f);
    EXPECT_EQ(module->Calibration.Ch2ZeroCount, 140.0f);
    const auto eeprom = pod->eepromContents();
    EXPECT_EQ(std::vector<uint8_t>(eeprom.begin() + 100, eeprom.begin() + 104),
              std::vector<uint8_t>({0x00, 0x00, 0x14, 0x00}));
}

// The capture model lets the host take 28e6 bytes a second. At two bytes per sample that is 14e6
// samples a second, which falls between the two rates named in the comment below. The result is
// stored as " 127", with a leading space.
TEST_F(Mso, FirstStartMeasuresTheFastestMixedSignalRate)
{
    // Real-time streaming on a clock 20 times fast; the computer takes 28 MB/s,
    // two bytes per sample: 12 Msps passes, 16 Msps does not.
    quelb::testing::StreamingClock fast(plug(1), 20);
    // The streaming clock is installed only around Load and cleared right after, so it does not
    // outlive this test.
    quelb::setClock(&fast);
    podsim::CaptureModel model;
    model.hostBytesPerSecond = 28e6;
    podsim::setCaptureModel(model);
    form->Load();
    quelb::setClock(nullptr);
    EXPECT_EQ(module->MaxRateCode, 127);
    EXPECT_EQ(module->RateCode, 127);
    EXPECT_EQ(stored("MaxRate"), " 127");
    EXPECT_EQ(form->RateList->currentText(), "12 Msps");
    EXPECT_EQ(form->Status->text(), "Finished");
}

// Timer2Timer is the watch tick; it only acts when the pod's presence differs from the current
// mode. Unplugging drops to demo mode, shrinks the pod list to "Demo" and clears DataValid.
// Plugging back runs a full second start-up.
TEST_F(MsoOnPod, WatchFollowsThePodOutAndBackIn)
{
    form->Load();
    ASSERT_EQ(module->StartUps, 1);
    module->Timer2Timer();                 // pod still there: nothing
    EXPECT_EQ(module->StartUps, 1);

    sim->unplug(pod);
    module->Timer2Timer();
    EXPECT_TRUE(module->DemoMode);
    EXPECT_FALSE(module->DataValid);
    EXPECT_EQ(form->DemoOn->text(), "No Quelb");
    EXPECT_EQ(form->PodList->count(), 1);
    EXPECT_EQ(form->PodList->itemText(0), "Demo");
    EXPECT_EQ(module->OutputLog.last(), "InitFailed");

    sim->plug(pod);
    // The request log is emptied before the replug tick, so a non-empty log afterwards proves this
    // tick itself talked to the pod.
    pod->clearRequestLog();
    module->Timer2Timer();
    EXPECT_EQ(module->StartUps, 2) << "a full start-up";
    EXPECT_FALSE(module->DemoMode);
    EXPECT_EQ(form->DemoOn->text(), "Quelb OK");
    EXPECT_FALSE(pod->requestLog().empty()) << "the calibration is read again";
}

// A tick before Load must neither start up nor allocate, so the watch depends on Load having run
// first.
TEST_F(MsoOnPod, WatchTickBeforeTheLoadStartsNothing)
{
    module->Timer2Timer();
    EXPECT_EQ(module->StartUps, 0);
    EXPECT_EQ(module->LogicBuffer, nullptr);
    form->Load();
    EXPECT_EQ(module->StartUps, 1) << "one start-up, one buffer pair";
}

TEST_F(MsoOnPod, WatchTickDuringTheStartUpDoesNotStartAnother)
{
    // A zero-delay single shot runs inside Load's event yield, while start-up is still in
    // progress. The tick must see that and not begin a second start-up.
    QTimer::singleShot(0, form.get(), [this] { module->Timer2Timer(); });
    form->Load();                          // yields once before its first redraw
    EXPECT_EQ(module->StartUps, 1);
    EXPECT_TRUE(module->InitDone);
}

// Rows hold 16 bytes each, written in hex without leading zeros and each followed by a space, so
// 0x0A prints "A" and 0x00 prints "0". Eight rows cover the first 128 bytes. Row 6 spans bytes 96
// to 111, where the calibration values read at start-up live.
TEST_F(MsoOnPod, EepromDumpShowsEightRowsInHex)
{
    pod->setEepromContents(0, std::vector<uint8_t>(16, 0xFF));
    pod->setEepromContents(16, {0x0A, 0x00, 0x7F});
    form->Load();
    module->OutputLog.clear();
    module->Command20Click();
    ASSERT_EQ(module->OutputLog.size(), 8);
    EXPECT_EQ(module->OutputLog[0], QString("FF ").repeated(16));
    EXPECT_TRUE(module->OutputLog[1].startsWith("A 0 7F ")) << module->OutputLog[1].toStdString();
    EXPECT_EQ(module->OutputLog[6], "0 0 14 0 0 0 14 0 0 0 0 80 0 0 0 80 ");
}

namespace {

// Fixture that loads the form once in SetUp and caches the sample count n, the trace width w and
// the analog trace height h for the pixel tests below.
class MsoPixels : public Mso {
protected:
    void SetUp() override
    {
        Mso::SetUp();
        form->Load();
        n = module->NumberOfSamples;
        w = form->Mso().Display().TraceWidth();
        h = form->Analog.Wave8->height();
    }
    void fill(uint8_t count) { std::fill(module->ScopeBuffer, module->ScopeBuffer + n, count); }
    // The view from a sample at one sample per column.
    void view(int32_t start)
    {
        module->ScaleP = 1;
        module->SubScale = 0;
        module->ScreenStart = start;
        module->RefreshDisplay();
    }
    // Scans every pixel of the box's image, so the cost grows with width times height.
    int count(const PictureBox *box, const QColor &colour) const
    {
        int found = 0;
        const QImage &image = box->image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += image.pixelColor(x, y) == colour;
        return found;
    }
    // True when every pixel matches the colour of the top-left pixel.
    bool blank(const PictureBox *box) const
    {
        return count(box, box->image().pixelColor(0, 0)) == box->image().width() * box->image().height();
    }

    // The colour the tests expect wherever the analog trace is drawn.
    const QColor green = bgrColor(0xFF00);
    int32_t n = 0;
    int w = 0, h = 0;
};

} // namespace

// At the default 5 V/div over 8 divisions, one division is h/8 rows. With 0.078125 V per count, 64
// counts is 5 V, one division. So 192 counts sits h/8 above the middle row, and an offset of 50
// tenths (5.0 V) pulls it back to the middle. The second check is half a screen away and must not
// be green, so a flat fill cannot pass by colouring everything.
TEST_F(MsoPixels, LevelsLieOnTheirRows)
{
    struct Case {
        uint8_t count;
        int offsetTenths;
        int row;
    } cases[] = {{128, 0, h / 2}, {192, 50, h / 2}, {64, -50, h / 2}, {192, 0, h / 2 - h / 8}, {64, 0, h / 2 + h / 8}};
    for (const Case &c : cases) {
        fill(c.count);
        form->Ch1Offset->setValue(c.offsetTenths);
        view(1000);
        EXPECT_EQ(analogPixel(w / 2, c.row), green) << int(c.count) << " at " << c.offsetTenths;
        EXPECT_NE(analogPixel(w / 2, (c.row + h / 2) % h), green) << int(c.count) << " at " << c.offsetTenths;
    }
}

// The buffer pointer is nulled only around the redraw and put back before the checks, so the
// fixture still holds its own buffer afterwards.
TEST_F(MsoPixels, AViewWithoutSamplesIsPaintedSolid)
{
    fill(128);
    uint8_t *buffer = module->ScopeBuffer;
    module->ScopeBuffer = nullptr;   // no analog samples anywhere
    view(1000);
    module->ScopeBuffer = buffer;
    for (const auto &[x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}})
        EXPECT_EQ(analogPixel(x, y), green) << x << "," << y;
    EXPECT_TRUE(blank(form->Analog.FreqValue));
    EXPECT_TRUE(blank(form->Analog.PeriodValue));
}

// With the view starting at sample 1000, a trigger in column 0 or at column w lies on or past the
// edge and gets no marker. Columns 1 and w/2 do get one, in palette colour 4, both in XWindow and
// at row 1 of the trace.
TEST_F(MsoPixels, MarkersOnlyStrictlyInsideTheTrace)
{
    fill(128);
    const QColor dark = quelb::toolkit::paletteColor(4);
    for (const auto &[offset, shown] : {std::pair{0, false}, {w, false}, {w / 2, true}, {1, true}}) {
        module->TriggerSample = 1000 + offset;
        view(1000);
        EXPECT_EQ(count(form->Display.XWindow, dark) > 0, shown) << offset;
        EXPECT_EQ(form->Analog.Wave8->image().pixelColor(offset, 1) == dark, shown && offset < w) << offset;
    }
}

// The dot lambda turns the pointer angle from degrees to radians and samples the pixel size/15
// from the centre. It subtracts the sine because image rows grow downward. The volts knob starts
// at position 7 of 8, and the timebase knob at 16 of 24.
TEST_F(MsoPixels, KnobPointersAtTheirPositions)
{
    // The pointer dot lies on the knob's size radius at the pointer angle.
    auto dot = [](const PictureBox *knob, int index, int positions, double size) {
        const double a = KnobPointerAngle(index, positions) * 3.1415927 / 180;
        const double cx = knob->width() / 2.0, cy = knob->height() / 2.0;
        return knob->image().pixelColor(static_cast<int>(cx + size / 15 * std::cos(a)),
                                        static_cast<int>(cy - size / 15 * std::sin(a)));
    };
    EXPECT_EQ(dot(form->Picture1, 7, 8, module->VoltsKnob.size), quelb::toolkit::paletteColor(10));
    EXPECT_EQ(dot(form->Picture3, 16, 24, module->TimebaseKnob.size), quelb::toolkit::paletteColor(9));
    module->ZoomInClick();
    EXPECT_EQ(module->TimebaseIndex, 17);
    EXPECT_EQ(dot(form->Picture3, 17, 24, module->TimebaseKnob.size), quelb::toolkit::paletteColor(9));
    EXPECT_FALSE(services.playedSounds.isEmpty()) << "turning a knob clicks";

    // Dragging the volts knob: 10 degrees is 2 V/div, the sector of position 5 changes nothing.
    const double cx = form->Picture1->width() * 7.5, cy = form->Picture1->height() * 7.5;
    // Drag coordinates are scaled 15 to a pixel, so width × 7.5 is the knob centre, matching the
    // size/15 of the dot lambda. 0.1745 rad is about 10 degrees; 4.363 rad is about 250 degrees.
    module->VoltsKnobMouseDown();
    module->VoltsKnobMouseMove(cx + 300 * std::cos(0.1745), cy - 300 * std::sin(0.1745));
    EXPECT_EQ(module->VoltsDivIndex, 0);
    EXPECT_EQ(module->VoltsPerDiv, 2.0f);
    module->VoltsKnobMouseMove(cx + 300 * std::cos(4.363), cy - 300 * std::sin(4.363));
    EXPECT_EQ(module->VoltsDivIndex, 0);
    module->VoltsKnobMouseUp();
    module->VoltsKnobMouseMove(cx + 300, cy - 1);
    EXPECT_EQ(module->VoltsDivIndex, 0) << "no turning without the button held";
}

// All traces are widened to 1200 columns, and the buffer gets a 0 to 255 ramp so columns differ.
// At 1e6 samples a second, 100 ns/div is 0.1 sample per division. Over 120 columns per division
// that gives 1/1200 sample per column. ColumnMin having 1200 entries shows the column buffers
// follow the new width.
TEST_F(MsoPixels, WideTraceAtTheFinestTimeBase)
{
    for (PictureBox *trace : form->Display.Wave)
        trace->resize(1200, trace->height());
    form->Analog.Wave8->resize(1200, h);
    for (int32_t i = 0; i < n; ++i)
        module->ScopeBuffer[i] = static_cast<uint8_t>(i % 256);
    module->RateCode = 17;
    module->SetTimebase(quelb::mso::FinestTimebase);   // 100 ns/div at 1 Msps: 1/1200 sample per column
    EXPECT_NEAR(module->FractionalSamplesPerPixel, 1e-7 * 1e6 / 120, 1e-9);
    EXPECT_EQ(form->Mso().Display().ColumnMin().size(), 1200u);
    EXPECT_GT(count(form->Analog.Wave8, green), 0);

    // Zooming out keeps the middle sample in the middle.
    const int32_t centre = module->CenterSample;
    module->ZoomOutClick();
    EXPECT_EQ(module->TimebaseIndex, 19);
    EXPECT_NEAR(module->CenterSample, centre, 1);
}

// Command11 toggles the Y cursors and its caption. Clicking it twice turns them off, and a press
// in the strip turns them on again. Row 0 gives 20 × 2 × (h − h/2)/h = 20 V, four 5 V divisions
// above the middle. CursorY1 at 5.04 becomes an offset of 50 tenths, and −25 is held at the bar's
// −100.
TEST_F(MsoPixels, YCursorsFromTheStripAndBackToTheMiddle)
{
    EXPECT_EQ(form->Command11->text(), "On");
    module->Command11Click();
    EXPECT_TRUE(module->ShowYCursors);
    EXPECT_EQ(form->Command11->text(), "Off");
    module->Command11Click();
    module->YWindowMouseDown(1, 0);          // row 0: the top of 8 divisions of 5 V
    EXPECT_TRUE(module->ShowYCursors);
    EXPECT_NEAR(module->CursorY1, 20.0f * 2 * (h - h / 2.0) / h, 1e-4);
    module->YWindowMouseDown(2, h / 2.0);
    EXPECT_NEAR(module->CursorY2, 0, 0.2);
    module->CursorY1 = 5.04f;
    module->Command6Click();
    EXPECT_EQ(form->Ch1Offset->value(), 50);
    module->CursorY2 = -25;                  // beyond the bar: as far as it goes
    module->Command10Click();
    EXPECT_EQ(form->Ch1Offset->value(), -100);
}

// Widths are compared in twips (pixels × TwipsPerPixel). The traces take the width less 2835
// twips, and the controls right of them sit at fixed distances from the right edge. The form must
// be shown and events processed for the resize layout to run. 9090 twips is the narrowest the form
// may become.
TEST_F(Mso, ControlsRightOfTheTracesFollowTheWidth)
{
    form->Load();
    form->show();
    form->resize(1000, form->height());
    QCoreApplication::processEvents();
    const int w = form->width() * quelb::toolkit::TwipsPerPixel;
    EXPECT_EQ(form->Display.Wave[0]->width(), quelb::toolkit::twips(w - 2835));
    EXPECT_EQ(form->Analog.Wave8->width(), form->Display.Wave[0]->width());
    EXPECT_EQ(form->Analog.YWindow->x(), quelb::toolkit::twips(w - 540));
    EXPECT_EQ(form->Ch1Offset->x(), quelb::toolkit::twips(w - 780));
    EXPECT_EQ(form->Command11->x(), quelb::toolkit::twips(w - 540));

    form->resize(300, form->height());       // narrower than 9090 twips
    QCoreApplication::processEvents();
    EXPECT_EQ(form->width(), quelb::toolkit::twips(9090));
    form->hide();
}

namespace {

// Label7 must clear the level bar and each of the 32 Trig controls. Captions are read through
// whichever of button or label the control is.
TEST_F(Mso, StepNumbersClearOfTheLevelBarAndCursorCaptionsX1X2)
{
    form->Load();
    form->show();
    QCoreApplication::processEvents();
    const QWidget *client = form->centralWidget();
    // Maps each control's origin into the central widget, so controls with different parents
    // compare in one space.
    const auto onClient = [client](const QWidget *control) { return QRect(control->mapTo(client, QPoint()), control->size()); };
    EXPECT_FALSE(onClient(form->Label7).intersects(onClient(form->VScroll1)));
    for (int i = 0; i < 32; ++i)
        EXPECT_FALSE(onClient(form->Label7).intersects(onClient(form->Trig[static_cast<size_t>(i)]))) << i;

    // The Display Control frame's row of readouts and "Relative To" buttons.
    const std::vector<std::pair<const QWidget *, QString>> row = {
        {form->Command7, "X1"}, {form->Command8, "X2"}, {form->Command9, "T"}, {form->Command12, "T"},
        {form->Command13, "X1"}, {form->Command14, "X2"}, {form->Label8, "Relative To:"},
        {form->Display.XtoOCaption, "dX=X2-X1"}};
    for (const auto &[control, caption] : row) {
        const auto *button = qobject_cast<const QAbstractButton *>(control);
        const auto *label = qobject_cast<const QLabel *>(control);
        EXPECT_EQ(button ? button->text() : label->text(), caption);
    }
    // The ten frame widgets are checked pairwise, which is 45 overlap tests.
    std::vector<const QWidget *> frame = {form->Analog.FreqX, form->Display.XtoOValue};
    for (const auto &entry : row)
        frame.push_back(entry.first);
    for (size_t i = 0; i < frame.size(); ++i)
        for (size_t j = i + 1; j < frame.size(); ++j)
            EXPECT_FALSE(onClient(frame[i]).intersects(onClient(frame[j]))) << i << " over " << j;
}

} // namespace
