// The mixed-signal window's navigation headless: the X cursor switch, the
// scroll buttons at fractional zooms, the click zoom around the pointer, the
// drags over the traces and the measurement over the analog trace.
#include "mso_fixture.h"

#include "analogscale.h"
#include "navigation.h"
#include "numtext.h"

#include <cstring>

namespace {

using quelb::toolkit::PictureBox;

// Counts the redraws that were drawn and those a click zoom dropped.
class CountingModule : public MsoModule {
public:
    using MsoModule::MsoModule;
    void RefreshDisplay() override
    {
        ++(SuppressRedraw ? dropped : drawn);
        MsoModule::RefreshDisplay();
    }
    int drawn = 0, dropped = 0;
};

// Demo mode with a capture of all-low lines and CH1 at -10 V.
class MsoNavigation : public Mso {
protected:
    std::unique_ptr<MsoModule> makeModule() override { return std::make_unique<CountingModule>(services); }

    void SetUp() override
    {
        Mso::SetUp();
        form->Load();
        std::memset(module->LogicBuffer, 0, static_cast<size_t>(module->NumberOfSamples));
        std::memset(module->ScopeBuffer, 0, static_cast<size_t>(module->NumberOfSamples));
        module->DataValid = true;
        module->ValidSamples = module->NumberOfSamples;
        module->CenterOnClick(500000);
        W = form->Mso().Display().TraceWidth();
    }

    CountingModule &counted() { return static_cast<CountingModule &>(*module); }
    void resetCounts() { counted().drawn = counted().dropped = 0; }
    PictureBox &analog() { return *form->Analog.Wave8; }
    PictureBox &wave(int i) { return *form->Display.Wave[static_cast<size_t>(i)]; }
    void click(PictureBox &trace, int button, double x, double y)
    {
        emit trace.mouseDown(button, x, y);
        emit trace.mouseUp(button, x, y);
    }

    int W = 0;
};

} // namespace

TEST_F(MsoNavigation, XCursorSwitchAndPlacingACursorShowsThem)
{
    EXPECT_FALSE(module->ShowXCursors);
    EXPECT_EQ(form->Command21->text(), "On") << "the cursors start hidden";
    EXPECT_EQ(form->Command21->toolTip(), "Turn On/Off X cursors");
    form->Command21->click();
    EXPECT_TRUE(module->ShowXCursors);
    EXPECT_EQ(form->Command21->text(), "Off");
    form->Command21->click();
    EXPECT_FALSE(module->ShowXCursors);
    EXPECT_EQ(form->Command21->text(), "On");

    // A click in the strip while they are hidden places one and shows both.
    const double x = 100;
    const auto under = [&] {
        return quelb::display::ToSample(module->FractionalSamplesPerPixel * x + module->ScreenStart);
    };
    for (auto [button, cursor] : {std::pair{2, &module->CursorO}, {4, &module->CursorO}, {1, &module->CursorX}}) {
        form->Command21->click();
        if (module->ShowXCursors)
            form->Command21->click();
        emit form->Display.XWindow->mouseDown(button, x, 5);
        EXPECT_EQ(*cursor, under()) << button;
        EXPECT_TRUE(module->ShowXCursors);
        EXPECT_EQ(form->Command21->text(), "Off");
    }
}

TEST_F(MsoNavigation, ScrollButtonsUseTheFractionAndKeepToThirtyTwoBits)
{
    // 100 ns/div: far below one sample per column, so a press moves 50 × (S + 1).
    module->SetTimebase(FinestTimebase);
    ASSERT_LT(module->FractionalSamplesPerPixel, 0.1f);
    for (auto *scroller : {form->ScrollTimerRight, form->ScrollTimerLeft}) {
        const int32_t start = module->ScreenStart;
        scroller->Press();
        scroller->Release();
        const int32_t moved = std::abs(module->ScreenStart - start);
        EXPECT_GE(moved, 50);
        EXPECT_LE(moved, 51);
    }

    // 2 s/div: (S + 1) × the largest step leaves the 32-bit range, so the tick
    // changes nothing; the first step still moves.
    module->SetTimebase(WidestTimebase);
    ASSERT_GT(module->FractionalSamplesPerPixel, 100000.0f);
    const int32_t start = module->ScreenStart;
    for (int direction : {1, -1}) {
        EXPECT_FALSE(module->ScrollTick(direction, 65536));
        EXPECT_EQ(module->ScreenStart, start);
    }
    EXPECT_TRUE(module->ScrollTick(1, 50));
    EXPECT_NE(module->ScreenStart, start);
}

TEST_F(MsoNavigation, ClickZoomKeepsTheClickedSampleUnderThePointer)
{
    struct Case {
        int timebase;
        int button;
        std::optional<int> next;   // the knob afterwards; none: no zoom at all
    } cases[] = {
        {16, 1, ZoomInIndex(16)},   {16, 2, ZoomOutIndex(16)},  {16, 3, ZoomInIndex(16)},
        {FinestTimebase, 1, FinestTimebase},                    // the knob's end: only re-anchored
        {16, 4, std::nullopt},      {16, 6, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "time base " << c.timebase << ", button " << c.button);
        module->SetTimebase(c.timebase);
        module->CenterOnClick(500000);
        const double x = 200;
        const double clicked = quelb::display::PointerSample(*module, x);
        const int32_t start = module->ScreenStart;
        resetCounts();
        click(wave(3), c.button, x, 10);
        EXPECT_FALSE(module->WaveMouseDown);
        EXPECT_FALSE(module->SuppressRedraw);
        if (!c.next) {
            EXPECT_EQ(module->TimebaseIndex, c.timebase);
            EXPECT_EQ(module->ScreenStart, start);
            EXPECT_EQ(counted().drawn, 0);
            continue;
        }
        EXPECT_EQ(module->TimebaseIndex, *c.next);
        EXPECT_NEAR(quelb::display::PointerSample(*module, x), clicked, 0.5);
        EXPECT_EQ(counted().drawn, 1) << "one redraw, already re-anchored";
    }
    // The knob's own redraw was dropped on the way.
    module->SetTimebase(16);
    resetCounts();
    click(analog(), 1, 300, 40);
    EXPECT_GE(counted().dropped, 1);
    EXPECT_EQ(counted().drawn, 1);
}

TEST_F(MsoNavigation, DraggingTheAnalogTraceMovesItsPositionByWholeTenths)
{
    analog().resize(analog().width(), 161);
    struct Case {
        int voltsIndex;                // 7: 5 V/div, 4: 0.1 V/div
        int offset;                    // Ch1Offset at the press
        std::vector<int> rows;         // pointer rows after the press at row 80
        std::vector<int> offsets;      // Ch1Offset after each
    } cases[] = {
        {7, 0, {79, 80}, {-2, 1}},                       // up 1: -2; down 1 from the new anchor: +3
        {4, 0, {81}, {1}},                               // 0.1 V/div: down 1 moves at once
        {4, 0, {79, 70, 61, 60, 59}, {0, 0, 0, 0, -1}},  // up: adds up to 21 rows
        {7, 98, {81, 80}, {98, 96}},                     // 101 refused; the anchor still moves
        {7, -97, {79, 78}, {-99, -99}},                  // -101 refused, never -100
        {7, 97, {81}, {97}},                             // 100 is refused too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "volts index " << c.voltsIndex << " from " << c.offset);
        module->DrawVoltsKnob(c.voltsIndex);
        form->Ch1Offset->setValue(c.offset);
        emit analog().mouseDown(1, 300, 80);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            emit analog().mouseMove(1, 300, c.rows[i]);
            EXPECT_EQ(form->Ch1Offset->value(), c.offsets[i]) << "row " << c.rows[i];
        }
        emit analog().mouseUp(4, 300, c.rows.back());   // the middle button: no zoom
    }

    // Not over the logic traces, and not without a capture.
    form->Ch1Offset->setValue(0);
    emit wave(2).mouseDown(1, 300, 20);
    emit wave(2).mouseMove(1, 300, 5);
    EXPECT_EQ(form->Ch1Offset->value(), 0);
    emit wave(2).mouseUp(4, 300, 5);
    module->DataValid = false;
    emit analog().mouseDown(1, 300, 80);
    emit analog().mouseMove(1, 300, 60);
    EXPECT_EQ(form->Ch1Offset->value(), 0);
    emit analog().mouseUp(4, 300, 60);
}

TEST_F(MsoNavigation, AHorizontalDragStopsTheClickZoomAVerticalOneDoesNot)
{
    module->SetTimebase(16);
    const float s = module->FractionalSamplesPerPixel;
    const int32_t centre = module->CenterSample;
    // Far enough for 2 samples, then 1 column more, which pans nothing.
    const double columns = std::ceil(2 / s);
    emit analog().mouseDown(1, 300, 80);
    emit analog().mouseMove(1, 300 + columns, 80);
    EXPECT_TRUE(module->WaveDragged);
    const int32_t panned = module->CenterSample;
    EXPECT_NEAR(panned, centre - columns * s, 1) << "the traces follow the pointer";
    emit analog().mouseMove(1, 300 + columns + 1, 80);
    EXPECT_EQ(module->CenterSample, panned);
    emit analog().mouseUp(1, 300 + columns + 1, 80);
    EXPECT_EQ(module->TimebaseIndex, 16);

    emit analog().mouseDown(1, 300, 80);
    emit analog().mouseMove(1, 300, 60);
    EXPECT_NE(form->Ch1Offset->value(), 0);
    EXPECT_FALSE(module->WaveDragged);
    emit analog().mouseUp(1, 300, 60);
    EXPECT_EQ(module->TimebaseIndex, *ZoomInIndex(16));
}

TEST_F(MsoNavigation, OverTheAnalogTraceByteIsPrintedAndWidthDrawsNothing)
{
    const double x = std::floor(W * 0.35);
    const int32_t sample = quelb::display::MeasureSampleAt(*module, x);
    module->LogicBuffer[sample] = 0xA5;
    module->RefreshDisplay();
    const QImage plain = analog().image();
    const QImage plainLogic = wave(3).image();

    // Width, frequency and period have no signal there: nothing is drawn.
    for (auto *mode : {form->InstaWidth, form->InstaFreq, form->InstaPeriod}) {
        mode->setChecked(true);
        resetCounts();
        emit analog().mouseMove(0, x, 60);
        EXPECT_EQ(analog().image(), plain);
        EXPECT_EQ(wave(3).image(), plainLogic);
        EXPECT_EQ(counted().drawn, 0);
    }

    form->InstaByte->setChecked(true);
    emit analog().mouseMove(0, x, 60);
    ASSERT_NE(plainLogic.pixelColor(static_cast<int>(x), 5), QColor(Qt::black));
    for (int trace : {3, 7})
        EXPECT_EQ(wave(trace).image().pixelColor(static_cast<int>(x), 5), QColor(Qt::black)) << trace;
    // "0xA5" beside the pointer in the trace's colour, as a reference prints it.
    PictureBox reference;
    reference.resize(analog().size());
    reference.setFont(analog().font());
    reference.setBackColor(Qt::black);
    reference.clear();
    reference.setForeColor(QColor(0, 255, 0));
    reference.currentX = x + 2;
    reference.currentY = quelb::numtext::roundHalfEven(analog().height() / 2.0 + 3) - 11;
    reference.print(QStringLiteral("0xA5"), false);
    const auto greenish = [](QColor c) { return c.green() > c.red() && c.green() > c.blue(); };
    int text = 0;
    for (int px = static_cast<int>(x); px < static_cast<int>(x) + 60; ++px)
        for (int row = 0; row < analog().height(); ++row) {
            if (plain.pixelColor(px, row) != QColor(Qt::black))
                continue;   // grid and level lines
            const bool printed = greenish(analog().image().pixelColor(px, row));
            EXPECT_EQ(printed, greenish(reference.image().pixelColor(px, row))) << px << "," << row;
            text += printed;
        }
    EXPECT_GT(text, 20);
}
