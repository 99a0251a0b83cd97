// The logic analyzer's navigation, cursors, measurement and pattern search,
// driven through the window's controls and pictures.
#include "captureview.h"
#include "form1.h"
#include "numtext.h"
#include "wait.h"
#include "windowtest.h"
#include "wjmodule.h"

#include <cstring>

using namespace quelb::instrument;

namespace {

// Fixture giving each test a fresh module and form in demo mode, with every sample zeroed, so the
// only signals a test sees are the ones it writes.
class Navigation : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        module = std::make_unique<WJModule>(services, "quelbqvla");
        form = std::make_unique<Form1>(*module);
        form->Load();   // no pod: demo mode, 1048576 samples
        // Zeroing the buffer means no signal is high anywhere, so searches and measurements depend
        // only on the samples each test sets.
        std::memset(module->LogicBuffer, 0, module->NumberOfSamples);
        // W is the trace width in columns; the full-view check later expects ScaleP to equal 1.2 ×
        // 1048576 / W.
        W = module->TraceWidth();
        ASSERT_GT(W, 100);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse of construction order, so the form, which was built from
        // the module, goes first.
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    // Sets the zoom fields directly and lets ReadZoomMirrors derive the rest from them. Tests pass
    // ScaleP 0 with a SubScale to zoom in below one sample a column, then centre on the given
    // sample.
    void zoom(double scaleP, double subScale, int32_t centre)
    {
        module->ScaleP = scaleP;
        module->SubScale = subScale;
        quelb::display::ReadZoomMirrors(*module);
        module->CenterOnClick(centre);
    }
    // Marks the whole buffer as captured. Without this, the pan and measure handlers ignore the
    // mouse, as NothingIsMeasuredOrPannedBeforeACapture shows.
    void captured()
    {
        module->DataValid = true;
        module->ValidSamples = module->NumberOfSamples;
    }
    quelb::toolkit::PictureBox &wave(int i) { return *form->Display.Wave[i]; }

    std::unique_ptr<WJModule> module;
    std::unique_ptr<Form1> form;
    int W = 0;
};

} // namespace

TEST_F(Navigation, ZoomButtonsCentringAndTimeOrigin)
{
    zoom(8, 0, 500000);
    // Command3 halves the samples per column (8 to 4) and Command4 doubles them (4 to 8 to 16).
    // The centre sample stays where it was.
    form->Command3->click();
    EXPECT_EQ(module->SamplesPerPixel, 4);
    EXPECT_EQ(module->CenterSample, 500000);
    form->Command4->click();
    form->Command4->click();
    EXPECT_EQ(module->SamplesPerPixel, 16);
    // Command5 shows the whole buffer with a 10% margin: the view starts at -104857.6 samples and
    // spans 1.2 buffers across W columns.
    form->Command5->click();
    EXPECT_EQ(module->ScreenStart, quelb::display::ToSample(-0.1 * 1048576));
    EXPECT_DOUBLE_EQ(module->ScaleP, 1.2 * 1048576 / W);

    module->CursorX = 1000;
    module->CursorO = 2000;
    module->TriggerSample = 3000;
    zoom(1, 0, 0);
    // Command7, Command8 and Command9 centre the view on CursorX, CursorO and TriggerSample
    // respectively.
    for (auto [button, sample] : {std::pair{form->Command7, 1000}, {form->Command8, 2000}, {form->Command9, 3000}}) {
        button->click();
        EXPECT_EQ(module->CenterSample, sample);
    }
    form->Command13->click();
    EXPECT_EQ(module->TimeReference, 1);
    form->Command14->click();
    EXPECT_EQ(module->TimeReference, 2);
    form->Command12->click();
    EXPECT_EQ(module->TimeReference, 0);

    // The time origin buttons follow the clock option.
    form->ExternalCLK->setChecked(true);
    EXPECT_FALSE(form->Command13->isEnabled());
    form->InstaByte->setChecked(true);
    form->InternalCLK->setChecked(true);
    EXPECT_TRUE(form->Command13->isEnabled());
    EXPECT_TRUE(form->InstaOff->isChecked());
}

TEST_F(Navigation, ScrollButtonsStepAndStopAtTheEndOfTheBuffer)
{
    zoom(4, 0, 500000);
    const int32_t start = module->ScreenStart;
    form->ScrollTimerRight->Press();
    // Zoomed out, one scroll step is 50 × (ScaleP + 1) samples. Each Tick repeats the step, and
    // the left timer moves the view back by the same amount.
    EXPECT_EQ(module->ScreenStart, start + 250);       // 50 × (4 + 1)
    form->ScrollTimerRight->Tick();
    EXPECT_EQ(module->ScreenStart, start + 500);
    form->ScrollTimerRight->Release();
    form->ScrollTimerLeft->Press();
    EXPECT_EQ(module->ScreenStart, start + 250);

    zoom(0, 8, 500000);
    const int32_t inStart = module->ScreenStart;
    form->ScrollTimerLeft->Press();
    // Zoomed in, the step is 50 / SubScale samples, truncated to a whole number.
    EXPECT_EQ(module->ScreenStart, inStart - 6);       // 50 / 8 = 6.25
    form->ScrollTimerLeft->Release();

    // Held long at the end, the view stays there.
    zoom(1, 0, 1000000);
    form->ScrollTimerRight->Press();
    for (int tick = 0; tick < 120; ++tick)
        form->ScrollTimerRight->Tick();
    // After 120 ticks the step has grown to 65536, and the centre is held at the end of the buffer
    // instead of passing it.
    EXPECT_EQ(module->CenterSample, 1048576);
    EXPECT_EQ(form->ScrollTimerRight->step(), 65536);
}

TEST_F(Navigation, OverviewCentresWhileItIsHeld)
{
    zoom(4, 0, 0);
    quelb::toolkit::PictureBox *overview = form->Display.Overview;
    const double width = overview->width();
    // Pressing on the overview centres the view on the sample at that fraction of its width (half
    // gives 524288). Moving with the button held follows the pointer; once the button is released,
    // moves are ignored.
    emit overview->mouseDown(2, width / 2, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 2);
    emit overview->mouseMove(2, width / 4, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 4);
    emit overview->mouseUp(2, width / 4, 3);
    emit overview->mouseMove(0, width / 2, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 4);
}

TEST_F(Navigation, CursorsByButtonAndTheHairlineRestoresItsPixels)
{
    zoom(4, 0, 5000);
    const int32_t start = module->ScreenStart;
    for (auto [button, x, cursorX, cursorO] : {std::tuple{1, 10.0, start + 40, 0}, {2, 20.0, start + 40, start + 80},
                                               {4, 30.0, start + 40, start + 120}}) {
        // At 4 samples a column, button 1 at column 10 sets CursorX to start + 40. Buttons 2 and 4
        // both set CursorO: column 20 gives start + 80 and column 30 gives start + 120.
        emit form->Display.XWindow->mouseDown(button, x, 5);
        EXPECT_EQ(module->CursorX, cursorX);
        EXPECT_EQ(module->CursorO, cursorO);
    }

    const QImage before = wave(3).image().copy();
    // Moving the pointer draws the hairline by inverting one column. The next move restores the
    // previous column before inverting the new one.
    emit form->Display.XWindow->mouseMove(0, 100, 5);
    EXPECT_NE(wave(3).image().pixel(100, 5), before.pixel(100, 5));
    emit form->Display.XWindow->mouseMove(0, 200, 5);
    EXPECT_EQ(wave(3).image(), [&] {
        // Only column 200 differs now, inverted.
        QImage expected = before.copy();
        for (int y = 0; y < expected.height(); ++y)
            expected.setPixel(200, y, ~expected.pixel(200, y) | 0xFF000000u);
        return expected;
    }());
    module->RefreshDisplay();
    // A full redraw discards the hairline.
    EXPECT_FALSE(module->HairlineShown);
}

TEST_F(Navigation, ClickZoomUnlessTheTraceWasDragged)
{
    captured();
    zoom(8, 0, 500000);
    // A move under 2 samples (0.2 columns at 8 samples a column) neither pans nor cancels the zoom.
    emit wave(3).mouseDown(1, 300, 10);
    emit wave(3).mouseMove(1, 300.2, 10);
    EXPECT_EQ(module->CenterSample, 500000);
    emit wave(3).mouseUp(1, 300.2, 10);
    EXPECT_EQ(module->SamplesPerPixel, 4);
    EXPECT_EQ(module->CenterSample, 500000);          // around the centre, not the click
    // Button 2 zooms out, from 4 back to 8 samples a column.
    emit wave(3).mouseDown(2, 10, 10);
    emit wave(3).mouseUp(2, 10, 10);
    EXPECT_EQ(module->SamplesPerPixel, 8);
    emit wave(3).mouseDown(4, 10, 10);
    emit wave(3).mouseUp(4, 10, 10);
    EXPECT_EQ(module->SamplesPerPixel, 8);            // middle button: nothing

    // Small moves add up; moving right shows earlier samples.
    emit wave(0).mouseDown(1, 300, 10);
    emit wave(0).mouseMove(1, 300.2, 10);
    emit wave(0).mouseMove(1, 310, 10);
    // The moves add up to 10 columns; at 8 samples a column, that moves the centre back by 80
    // samples.
    EXPECT_EQ(module->CenterSample, 500000 - 80);
    EXPECT_TRUE(module->WaveDragged);
    emit wave(0).mouseUp(1, 310, 10);
    EXPECT_EQ(module->SamplesPerPixel, 8);            // no click zoom after a drag
    EXPECT_FALSE(module->WaveMouseDown);
}

TEST_F(Navigation, NothingIsMeasuredOrPannedBeforeACapture)
{
    // Width measurement is switched on, but without a capture neither the drag nor the hover
    // changes the picture or the centre.
    form->InstaWidth->setChecked(true);
    zoom(8, 0, 500000);
    const QImage before = wave(0).image().copy();
    emit wave(0).mouseDown(1, 300, 10);
    emit wave(0).mouseMove(1, 400, 10);
    EXPECT_EQ(module->CenterSample, 500000);
    EXPECT_EQ(wave(0).image(), before);
}

TEST_F(Navigation, MeasurementIsDrawnIntoThePointedTrace)
{
    captured();
    module->RateCode = 17;
    // Signal 2 (bit 0x04) is high from sample 1000 through 2499. Sample 1600 holds a different
    // byte, used by the byte-mode check.
    for (int32_t k = 1000; k < 2500; ++k)
        module->LogicBuffer[k] = 0x04;                // signal 2
    module->LogicBuffer[1600] = 0xA5;
    zoom(4, 0, 1800);
    const double pulseMiddle = quelb::display::ColumnOf(*module, 1750);
    // The width mark is drawn on the row 3 below the trace's middle, rounded half to even.
    const int y = static_cast<int>(quelb::numtext::roundHalfEven(wave(2).height() / 2.0 + 3));
    const auto black = [&](int trace, int x, int row) { return wave(trace).image().pixelColor(x, row) == Qt::black; };

    form->InstaWidth->setChecked(true);
    emit wave(2).mouseMove(0, pulseMiddle, 10);
    // Hovering inside the pulse marks its span: sample 1100 lies inside the high span and 900
    // before it.
    EXPECT_TRUE(black(2, static_cast<int>(quelb::display::ColumnOf(*module, 1100)), y));   // the span
    EXPECT_FALSE(black(2, static_cast<int>(quelb::display::ColumnOf(*module, 900)), y));

    form->InstaByte->setChecked(true);
    const double byteColumn = quelb::display::ColumnOf(*module, 1600);
    // In byte mode, hovering over trace 5 marks the byte's column in other traces too, including
    // traces 0 and 7.
    emit wave(5).mouseMove(0, byteColumn, 10);
    for (int trace : {0, 7})
        EXPECT_TRUE(black(trace, static_cast<int>(byteColumn), 20));

    form->InstaOff->click();                          // removes the marks
    EXPECT_FALSE(black(0, static_cast<int>(byteColumn), 20));
}

TEST_F(Navigation, FindWalksTheOccurrencesAndBeepsAtTheEnd)
{
    captured();
    module->LogicBuffer[10] = 1;
    module->LogicBuffer[20] = 1;
    // One click on the first trigger button makes step 1 require signal 0 high, so only samples 10
    // and 20 match.
    form->Trig[0]->click();                           // step 1: signal 0 high
    zoom(1, 0, 0);
    std::vector<int32_t> centres;
    for (int click = 0; click < 3; ++click) {
        form->Command10->click();
        centres.push_back(module->CenterSample);
    }
    // Each Find Next centres 4 past a match. With no later match the view stays at 24 and beeps
    // once; Command11 walks back the same way and beeps at the first match.
    EXPECT_EQ(centres, (std::vector<int32_t>{14, 24, 24}));
    EXPECT_EQ(services.beeps, 1);
    form->Command11->click();
    EXPECT_EQ(module->CenterSample, 14);
    form->Command11->click();
    EXPECT_EQ(module->CenterSample, 14);
    EXPECT_EQ(services.beeps, 2);

    // Command6 sets every condition back to don't care.
    form->Command6->click();                          // all don't care: every sample matches
    form->Command10->click();
    EXPECT_EQ(module->CenterSample, 18);
}

TEST_F(Navigation, SearchMeasureAndFilesWaitForTheEndOfACapture)
{
    captured();
    form->Acquisition.Command1->click();
    ASSERT_TRUE(module->Capturing);
    // During a capture, find, measure and the file buttons are disabled. Calling their handlers
    // directly also does nothing: no beep and no file dialog.
    for (QWidget *control : std::initializer_list<QWidget *>{form->Command10, form->Command11, form->Command16,
                                                              form->Command18, form->InstaMeasure})
        EXPECT_FALSE(control->isEnabled());
    module->FindNextClick();
    module->OpenCaptureFile();
    EXPECT_EQ(services.beeps, 0);
    EXPECT_TRUE(services.fileDialogs.empty());
    // The acquisition timer ends the capture, which re-enables the controls.
    form->Parts().Run().Timer1Timer();
    EXPECT_TRUE(form->Command18->isEnabled());

    // While a file is being opened (its yield), Acquire waits too.
    const quelb::toolkit::LongOperation opening;
    // With another long operation in progress, Acquire does not start a capture.
    form->Acquisition.Command1->click();
    EXPECT_FALSE(module->Capturing);
}
