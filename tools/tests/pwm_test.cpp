/*
 * Tests the PWM controller window against a simulated pod plugged as pod 2, and reads back the
 * eight duty bytes the pod was sent. Each test loads the window, sets scroll bars or types into
 * the matching text boxes, and checks how the bar, the box and the sent duties follow each other.
 * When ProgramFolder points at a folder without the pod image, the window runs in demo mode and
 * sends nothing.
 */
#include "pwmcontroller.h"
#include "tool_fixture.h"

#include "podsim/pwm.h"


using namespace quelb::tools;
using Duties = std::array<uint8_t, 8>;

namespace {

class Pwm : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        pod = plug(2);
        window = std::make_unique<PwmController>(services);
        // Load looks for the pod image in ProgramFolder. programFolder() holds the image, while
        // directory(), used by the demo test, does not.
        window->ProgramFolder = programFolder();
    }
    void TearDown() override
    {
        window.reset();
        ToolTest::TearDown();
    }

    // Lists every duty set the pod has received, oldest first, so size() counts the sends and
    // back() is the latest.
    std::vector<podsim::PwmDuties> sent() const { return podsim::pwmDutiesReceived(*pod); }

    std::shared_ptr<podsim::Pod> pod;
    std::unique_ptr<PwmController> window;
};

} // namespace

TEST_F(Pwm, LoadsItsImageAndSendsAllDutiesZeroOnce)
{
    window->Load();
    EXPECT_FALSE(window->DemoMode);
    EXPECT_EQ(window->windowTitle(), "Pod 2 - Quelb PWM Controller");
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].duties, Duties{});
    // 0xFF means all eight lines are driven as outputs after the load.
    EXPECT_EQ(pod->outputs().back().driveMask, 0xFF);
}

TEST_F(Pwm, TypedValuesMoveTheBarAndAreSentInRange)
{
    window->Load();
    // Text that parses is rounded to a whole number: 12.6 becomes 13 and moves the bar, while 12.5
    // gives 12, which leaves a bar already at 12 alone and sends nothing at once. A number outside
    // 0 to 255 leaves the bar and box as they are, yet the clamped byte is sent: 255 for 300 and 0
    // for -5. Text with no leading number becomes 0, and leading blanks and trailing letters are
    // dropped.
    const struct {
        const char *typed;
        int barBefore;
        int barAfter;
        const char *boxAfter;
        bool sentAtOnce;
        uint8_t byteSent; // at once, or with the next change of another bar
    } cases[] = {
        {"128", 0, 128, "128", true, 128},
        {"abc", 50, 0, "0", true, 0},
        {"12.6", 0, 13, "13", true, 13},
        {"12.5", 12, 12, "12.5", false, 12},
        {"300", 40, 40, "300", false, 255},
        {"-5", 40, 40, "-5", false, 0},
        {" 7xyz", 0, 7, "7", true, 7},
    };
    for (const auto &c : cases) {
        // Every case works on channel 3 and first puts its bar at barBefore.
        QScrollBar *bar = window->HScroll1[3];
        bar->setValue(c.barBefore);
        const size_t before = sent().size();
        int moves = 0;
        // Counts the bar's value changes caused by the typing. This shows that moving the bar from
        // the box does not write back to the box and move the bar a second time.
        const auto counting = QObject::connect(bar, &QScrollBar::valueChanged, [&] { ++moves; });
        window->Text1[3]->setText(c.typed);
        QObject::disconnect(counting);
        EXPECT_EQ(bar->value(), c.barAfter) << c.typed;
        EXPECT_EQ(window->Text1[3]->text(), c.boxAfter) << c.typed;
        EXPECT_EQ(moves, c.barAfter != c.barBefore ? 1 : 0) << c.typed << ": no echo";
        EXPECT_EQ(sent().size(), before + (c.sentAtOnce ? 1 : 0)) << c.typed;
        if (!c.sentAtOnce)
            window->HScroll1[0]->setValue(window->HScroll1[0]->value() == 1 ? 2 : 1);
        EXPECT_EQ(sent().back().duties[3], c.byteSent) << c.typed;
    }
}

TEST_F(Pwm, DraggingToTheEndSends255AndOnceMoreAtTheRelease)
{
    window->Load();
    // Bar 1 is set first, so the final duties show that a drag on bar 5 leaves the other channels
    // alone.
    window->HScroll1[1]->setValue(30);
    const size_t before = sent().size();
    QScrollBar *bar = window->HScroll1[5];
    // While the slider is held down, each position change sends the duties, and the release sends
    // once more. Three positions plus the release make four sends.
    bar->setSliderDown(true);
    for (const int position : {100, 200, 255})
        bar->setSliderPosition(position);
    bar->setSliderDown(false);
    EXPECT_EQ(window->Text1[5]->text(), "255");
    ASSERT_EQ(sent().size(), before + 4);
    EXPECT_EQ(sent()[before].duties[5], 100);
    EXPECT_EQ(sent().back().duties, (Duties{0, 30, 0, 0, 0, 255, 0, 0}));
}

TEST_F(Pwm, WithoutItsImageRunsInDemoModeAndSendsNothing)
{
    window->ProgramFolder = directory();
    window->Load();
    EXPECT_TRUE(window->DemoMode);
    EXPECT_EQ(window->windowTitle(), "Quelb PWM Controller - by Dorq - DEMO MODE (simulated data)");
    // The log is cleared after the load, so only the edits below are checked for pod calls.
    pod->clearRequestLog();
    window->HScroll1[0]->setValue(200);
    window->Text1[1]->setText("77");
    // In demo mode the bars and boxes still follow each other.
    EXPECT_EQ(window->Text1[0]->text(), "200");
    EXPECT_EQ(window->HScroll1[1]->value(), 77);
    EXPECT_TRUE(pod->requestLog().empty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(Pwm, WindowPicture)
{
    window->Load();
    window->HScroll1[2]->setValue(128);
    window->show();
    EXPECT_TRUE(window->grab().save(QUELB_BUILD_DIR "/quelbqvpwm-main-window.png"));
}
