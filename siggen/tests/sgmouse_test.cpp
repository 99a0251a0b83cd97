// Mouse editing on the generator's traces, with real mouse events.
#include "signalgenerator.h"
#include "tracemouse.h"

#include <quelbpod/quelbpod.h>

using namespace quelb::siggen;

namespace {

class MouseEditing : public SignalGenerator, public TraceMouse {
protected:
    void SetUp() override
    {
        SignalGenerator::SetUp();
        form->Load();
    }

    // Zoomed in at `pixels` columns a sample from `start` on.
    void zoomIn(int pixels, int32_t start)
    {
        module->ScaleP = 0;
        module->SubScale = pixels;
        module->ScreenStart = start;
        module->RefreshDisplay();
    }

    QWidget *trace(int signal) const override { return form->Display.Wave[static_cast<size_t>(signal)]; }

    int bit(int32_t sample, int signal) const { return (module->LogicBuffer[sample] >> signal) & 1; }
};

} // namespace

TEST_F(MouseEditing, SelectToolPositionsDragsAndShift)
{
    form->Command23->click();
    zoomIn(8, 100);
    const struct { double x; int32_t sample; } cases[] = {{0, 100}, {7, 100}, {8, 100}, {9, 101}, {12, 101}, {16, 102}};
    for (const auto &c : cases) {
        click(4, Qt::LeftButton, c.x);
        EXPECT_EQ(module->SelectionStart, c.sample) << c.x;
        EXPECT_EQ(module->SelectionEnd, c.sample) << c.x;
        EXPECT_EQ(module->SelectedChannel, 4);
    }

    // From sample 50 to 40, then on to 60: X and O bracket the selection.
    zoomIn(8, 0);
    const auto xOf = [](int32_t sample) { return sample * 8 + 4.0; };
    press(1, Qt::LeftButton, xOf(50));
    move(1, Qt::LeftButton, xOf(40));
    EXPECT_EQ(module->SelectionStart, 50);
    EXPECT_EQ(module->SelectionEnd, 40);
    EXPECT_EQ(module->CursorO, 40);
    EXPECT_EQ(module->CursorX, 51);
    move(1, Qt::LeftButton, xOf(60));
    EXPECT_EQ(module->CursorX, 50);
    EXPECT_EQ(module->CursorO, 61);
    release(1, Qt::LeftButton, xOf(60));

    // Shift on another signal moves the end only.
    press(6, Qt::LeftButton, xOf(75), Qt::ShiftModifier);
    release(6, Qt::LeftButton, xOf(75));
    EXPECT_EQ(module->SelectedChannel, 1);
    EXPECT_EQ(module->SelectionStart, 50);
    EXPECT_EQ(module->SelectionEnd, 75);
    EXPECT_EQ(bit(75, 6), 1);
}

TEST_F(MouseEditing, SelectToolDoubleClickTogglesOnceAndAClickNever)
{
    form->Command23->click();
    zoomIn(8, 0);
    click(3, Qt::LeftButton, 70 * 8 + 4);
    EXPECT_EQ(bit(70, 3), 1);
    doubleClick(3, Qt::LeftButton, 70 * 8 + 4);
    EXPECT_EQ(bit(70, 3), 0);
    EXPECT_EQ(module->LogicBuffer[70], 0xF7);
    // A move between the double-click event and the release: no press, so nothing.
    click(3, Qt::LeftButton, 70 * 8 + 4);
    send(3, QEvent::MouseButtonDblClick, Qt::LeftButton, 70 * 8 + 4, Qt::LeftButton);
    move(3, Qt::LeftButton, 90 * 8 + 4);
    release(3, Qt::LeftButton, 90 * 8 + 4);
    EXPECT_EQ(bit(70, 3), 1);
    EXPECT_EQ(module->SelectionEnd, 70);
}

TEST_F(MouseEditing, ZoomToolScrollsPastTwoSamplesAndClicksZoom)
{
    zoomIn(128, 1000);
    const int32_t centre = module->CenterSample;
    press(0, Qt::LeftButton, 300);
    EXPECT_EQ(module->WaveDownSample, 1000 + 300.0 / 128);
    move(0, Qt::LeftButton, 100); // 1.56 samples
    EXPECT_EQ(module->CenterSample, centre);
    move(0, Qt::LeftButton, 44);  // 256 pixels from the press: 2 samples
    EXPECT_EQ(module->CenterSample, centre + 2);
    release(0, Qt::LeftButton, 44);
    EXPECT_EQ(module->SubScale, 128) << "a release after a drag does not zoom";
    click(0, Qt::RightButton, 44);
    EXPECT_LT(module->SubScale, 128);
}

TEST_F(MouseEditing, ZoomToolMiddleButtonTogglesAndPaintsWithoutGaps)
{
    zoomIn(8, 0);
    // A middle press on a high bit and a drag over 20 samples clears all 20.
    press(1, Qt::MiddleButton, 10 * 8);
    move(1, Qt::MiddleButton, 29 * 8);
    release(1, Qt::MiddleButton, 29 * 8);
    for (int32_t i = 9; i <= 30; ++i)
        EXPECT_EQ(bit(i, 1), i >= 10 && i <= 29 ? 0 : 1) << i;
    // From half a sample: every sample from the first to the last, no gaps.
    press(2, Qt::MiddleButton, 10 * 8 + 4);
    move(2, Qt::MiddleButton, 30 * 8 + 4);
    release(2, Qt::MiddleButton, 30 * 8 + 4);
    for (int32_t i = 9; i <= 31; ++i)
        EXPECT_EQ(bit(i, 2), i >= 10 && i <= 30 ? 0 : 1) << i;
    EXPECT_EQ(module->LogicBuffer[40], 0xFF);

    // A middle click inverts the clicked bit; a double click inverts it twice.
    click(5, Qt::MiddleButton, 40 * 8);
    EXPECT_EQ(module->LogicBuffer[40], 0xDF);
    doubleClick(5, Qt::MiddleButton, 40 * 8);
    EXPECT_EQ(module->LogicBuffer[40], 0xDF);
}

TEST_F(MouseEditing, AToggleAboveTwoToTheTwentyFourHitsItsSample)
{
    chooseSize(16); // 17 million samples
    ASSERT_GE(module->NumberOfSamples, 16777218);
    zoomIn(8, 16777200);
    click(0, Qt::MiddleButton, 17 * 8);
    EXPECT_EQ(bit(16777217, 0), 0);
    EXPECT_EQ(bit(16777216, 0), 1);
}
