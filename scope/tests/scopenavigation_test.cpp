// The oscilloscope's navigation in demo mode: centring, scrolling and the
// overview keep the view's distance from the trigger across captures; the
// cursor strips hold the captures and draw inverted hairlines.
#include "analogscale.h"
#include "scope_fixture.h"

#include <functional>

using quelb::toolkit::PictureBox;

namespace {

class ScopeNavigation : public Scope {
protected:
    void SetUp() override
    {
        Scope::SetUp();
        open();   // no pod: demo mode, 1048576 samples
    }
    void view(double samplesPerPixel, int32_t centre)
    {
        module->ScaleP = samplesPerPixel;
        module->SubScale = 0;
        quelb::display::ReadZoomMirrors(*module);
        module->CenterDisplayOn(centre);
        module->RefreshDisplay();
    }
    // One demo capture, started and polled to its end.
    void capture()
    {
        module->Acquire_Click();
        module->Timer1Timer();
        ASSERT_FALSE(module->Capturing);
        stopTimers();
    }
    PictureBox &wave8() { return *form->Analog.Wave8; }
};

// The image with its column x (or row y) inverted.
QImage invertedColumn(QImage image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(x, y, ~image.pixel(x, y) | 0xFF000000u);
    return image;
}
QImage invertedRow(QImage image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, ~image.pixel(x, y) | 0xFF000000u);
    return image;
}

} // namespace

TEST_F(ScopeNavigation, CentringButtonsSetTheDistanceTheNextCaptureKeeps)
{
    capture();
    const int32_t trigger = module->TriggerSample;   // 524288 in demo mode
    view(4, 100000);
    module->CursorX = trigger + 1500;
    module->CursorO = trigger + 2000;
    for (auto [button, centre, distance] : {std::tuple{form->Command7, trigger + 1500, -1500},
                                            {form->Command8, trigger + 2000, -2000},
                                            {form->Command9, trigger, 0}}) {
        button->click();
        EXPECT_EQ(module->CenterSample, centre);
        EXPECT_EQ(module->TriggerToCenter, distance);
    }
    module->CursorO = 5000;
    module->TriggerSample = 3000;
    form->Command8->click();
    EXPECT_EQ(module->TriggerToCenter, -2000);
    EXPECT_EQ(module->CenterSample, 5000);

    capture();
    EXPECT_EQ(module->CenterSample, trigger + 2000);
}

TEST_F(ScopeNavigation, ScrollPressMovesTheDistanceAndTheTicksDoNot)
{
    capture();
    const int32_t trigger = module->TriggerSample;
    view(0.96, trigger);
    module->Command24Click();   // Run off: the press and the ticks start no capture
    const int32_t start = module->ScreenStart;
    form->ScrollTimerRight->Press();
    EXPECT_EQ(module->ScreenStart, start + 98);      // (0.96 + 1) × 50
    EXPECT_EQ(module->TriggerToCenter, -98);

    // Twelve ticks of 50 steps, then the step grows: 55 × 1.96 and 61 × 1.96.
    int32_t last = module->ScreenStart;
    std::vector<int32_t> moves;
    for (int tick = 0; tick < 14; ++tick) {
        form->ScrollTimerRight->Tick();
        moves.push_back(module->ScreenStart - last);
        last = module->ScreenStart;
    }
    std::vector<int32_t> expected(12, 98);
    expected.insert(expected.end(), {108, 120});
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(module->TriggerToCenter, -98);
    form->ScrollTimerRight->Release();
    EXPECT_FALSE(form->ScrollTimerRight->active());

    form->ScrollTimerLeft->Press();
    EXPECT_EQ(module->TriggerToCenter, 0);
    form->ScrollTimerLeft->Release();

    form->ScrollTimerRight->Press();
    form->ScrollTimerRight->Release();
    capture();
    EXPECT_EQ(module->CenterSample, trigger + 98);
}

TEST_F(ScopeNavigation, ScrollTicksThatWouldLeaveThe32BitRangeChangeNothing)
{
    form->RateList->setCurrentIndex(0);   // 24 Msps
    module->RateListClick();
    module->SetTimebase(quelb::mso::WidestTimebase);   // 2 s/div: some 700,000 samples a column
    ASSERT_GT(module->ScaleP, 500000);
    form->ScrollTimerRight->Press();
    for (int tick = 0; tick < 100; ++tick)
        form->ScrollTimerRight->Tick();
    const int32_t start = module->ScreenStart;
    const int step = form->ScrollTimerRight->step();
    for (int tick = 0; tick < 30; ++tick)
        form->ScrollTimerRight->Tick();
    // From a step of some 3000 on, each tick would carry the start past 2^31.
    EXPECT_GT(step, 2000);
    EXPECT_LT(step, 65536);
    EXPECT_EQ(form->ScrollTimerRight->step(), step);
    EXPECT_EQ(form->ScrollTimerRight->interval(), 2);
    EXPECT_EQ(module->ScreenStart, start);
    EXPECT_EQ(module->CenterSample, module->NumberOfSamples);
    EXPECT_TRUE(form->ScrollTimerRight->active());
    form->ScrollTimerRight->Release();
}

TEST_F(ScopeNavigation, OverviewPressKeepsTheShiftTheDragDoesNot)
{
    view(4, 100000);
    PictureBox &bar = *form->Display.Overview;
    const double width = bar.width();
    const int32_t before = module->ScreenStart;
    emit bar.mouseDown(1, width / 2, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 2);
    EXPECT_EQ(module->TriggerToCenter, before - module->ScreenStart);
    const int32_t distance = module->TriggerToCenter;
    emit bar.mouseMove(1, width / 4, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 4);
    EXPECT_EQ(module->TriggerToCenter, distance);

    // Leaving the bar, or another button, ends the drag.
    const std::vector<std::tuple<int, double, double>> endings{
        {1, width / 4, -1}, {1, width / 4, bar.height() + 1.0}, {1, -1, 3}, {1, width + 1, 3}, {3, width / 4, 3}};
    for (auto [button, x, y] : endings) {
        emit bar.mouseDown(1, width / 4, 3);
        emit bar.mouseMove(button, x, y);
        EXPECT_FALSE(module->OverviewDragging);
        emit bar.mouseMove(1, width / 2, 3);
        EXPECT_EQ(module->CenterSample, 1048576 / 4);
    }
}

TEST_F(ScopeNavigation, TwoHoversLeaveOneHairlineOnEveryTrace)
{
    view(4, 100000);
    const QImage analog = wave8().image().copy();
    const QImage logic = form->Display.Wave[3]->image().copy();
    emit form->Display.XWindow->mouseMove(0, 100, 5);
    emit form->Display.XWindow->mouseMove(0, 200, 5);
    EXPECT_EQ(wave8().image(), invertedColumn(analog, 200));
    EXPECT_EQ(form->Display.Wave[3]->image(), invertedColumn(logic, 200));
    EXPECT_EQ(module->HairlineX, 200);

    emit form->Analog.YWindow->mouseMove(0, 3, 40);
    emit form->Analog.YWindow->mouseMove(0, 3, 60);
    EXPECT_EQ(wave8().image(), invertedRow(invertedColumn(analog, 200), 60));
    EXPECT_EQ(module->LevelHairlineY, 60);

    module->RefreshDisplay();
    EXPECT_FALSE(module->HairlineShown);
    EXPECT_FALSE(module->LevelHairlineShown);
}

TEST_F(ScopeNavigation, PointerOnTheStripsAndTheOverviewHoldsTheCapturesCentringAndScrollingDoNot)
{
    const std::vector<std::pair<std::function<void()>, bool>> handlers{
        {[&] { emit form->Display.Overview->mouseDown(1, 10, 3); }, true},
        {[&] { emit form->Display.Overview->mouseMove(1, 20, 3); }, false},
        {[&] { emit form->Display.XWindow->mouseDown(1, 10, 3); }, true},
        {[&] { emit form->Display.XWindow->mouseMove(0, 10, 3); }, true},
        {[&] { emit form->Analog.YWindow->mouseDown(2, 3, 10); }, true},
        {[&] { emit form->Analog.YWindow->mouseMove(0, 3, 10); }, true},
        {[&] { form->Command7->click(); }, false},
        {[&] { form->Command9->click(); }, false},
        {[&] { form->ScrollTimerLeft->Press(); form->ScrollTimerLeft->Release(); }, false},
    };
    for (size_t i = 0; i < handlers.size(); ++i) {
        stopTimers();
        form->Timer4.start();
        handlers[i].first();
        // A hold stops the repetition and starts its settle delay.
        EXPECT_EQ(form->Timer5.isActive(), handlers[i].second) << i;
        EXPECT_EQ(form->Timer4.isActive(), !handlers[i].second) << i;
    }
    stopTimers();
}
