// Captures of the mixed-signal window on the simulated pod: analog edges and
// patterns as triggers, breaks, Stop, the channel's calibration, the button's
// lock and the demo capture.
#include "mso_fixture.h"

#include "analogscale.h"
#include "calibration.h"

#include <cmath>

namespace {

// A failed ASSERT inside capture returns from the helper only; the calling test carries on.
class MsoCapture : public MsoOnPod {
protected:
    quelb::capturerun::CaptureRun &run() { return form->Mso().Run(); }

    // One capture at the trigger position, polled to its end.
    void capture(int triggerPosition = 50)
    {
        run().Controls().TriggerPositionScroll->setValue(triggerPosition);
        run().Command1Click();
        ASSERT_TRUE(module->Capturing);
        ASSERT_TRUE(pollToEnd());
    }
};

// Runs on the plain fixture, where Load ends in demo mode, as its test asserts.
class MsoDemo : public Mso {};

} // namespace

TEST_F(MsoCapture, AnalogEdgesTriggerAtTheLevel)
{
    struct Case {
        uint8_t mode;      // 1 rising, 2 falling
        double from, to;   // the ramp on CH1, 1 ms long
        int levelTenths;
    } cases[] = {{1, -5, 5, 0}, {2, 5, -5, 0}, {1, -5, 5, 25}, {2, 5, -5, -30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " at " << c.levelTenths);
        pod->setAnalog(0, podsim::rampWave(c.from, c.to, 0.001));
        // The window is loaded once, on the first case.
        if (!module->InitDone)
            form->Load();
        // Each click moves the analog button one step along none, rising, falling, none, so
        // starting at mode - 1 lands on mode.
        module->TriggerConditions[32] = c.mode - 1;
        module->TrigClick(32);
        ASSERT_EQ(module->TriggerConditions[32], c.mode);
        form->VScroll1->setValue(c.levelTenths);
        capture();
        EXPECT_EQ(form->Status->text(), "Stopped");
        EXPECT_TRUE(services.messages.isEmpty());
        const int32_t t = module->TriggerSample;
        ASSERT_GT(t, 1000);
        ASSERT_LT(t, module->NumberOfSamples - 1000);
        const double level = TriggerLevelCount(c.levelTenths);
        // 24 Msps over a 1 ms ramp of 128 counts: a count every 187 samples.
        EXPECT_NEAR(ScopeData(t), level, 2);
        // The slope's direction is checked 2000 samples on either side of the trigger.
        if (c.mode == 1)
            EXPECT_LT(ScopeData(t - 2000), ScopeData(t + 2000));
        else
            EXPECT_GT(ScopeData(t - 2000), ScopeData(t + 2000));
        // Set back to none so the next case starts from its own setting.
        module->TriggerConditions[32] = 0;
    }
}

TEST_F(MsoCapture, PatternTriggerWhileTheAnalogButtonIsAtNone)
{
    pod->setLine(0, podsim::squareClock(1e-4));
    pod->setAnalog(0, podsim::squareWave(-2.5, 2.5, 1000));
    form->Load();
    // Step 1 line 0 low, step 2 high: its rising edge.
    module->TrigClick(0);
    module->TrigClick(0);      // low
    module->TrigClick(8);      // high
    EXPECT_EQ(module->TriggerConditions[0], 2);
    EXPECT_EQ(module->TriggerConditions[8], 1);
    capture();
    const int32_t t = module->TriggerSample;
    ASSERT_GT(t, 4);
    // The rising edge lies within the four samples up to the trigger.
    EXPECT_EQ(LoggedData(static_cast<uint32_t>(t - 4)) & 1, 0);
    EXPECT_EQ(LoggedData(static_cast<uint32_t>(t)) & 1, 1);
    EXPECT_EQ(module->ValidSamples, module->NumberOfSamples);
    // The square wave on CH1 was captured and calibrated to its two levels.
    EXPECT_EQ(form->Analog.TopValue->image().isNull(), false);
    bool low = false, high = false;
    // Every 1001st sample is read. -2.5 V and 2.5 V are 32 counts of 0.078125 V on either side of
    // 128, giving 96 and 160.
    for (int32_t i = 0; i < module->NumberOfSamples; i += 1001) {
        low |= ScopeData(i) == 96;
        high |= ScopeData(i) == 160;
    }
    EXPECT_TRUE(low && high);

    // Choosing an analog edge clears the pattern; a digital choice keeps the edge.
    module->TrigClick(32);
    EXPECT_EQ(module->TriggerConditions[0], 0);
    EXPECT_EQ(module->TriggerConditions[8], 0);
    module->TrigClick(3);
    EXPECT_EQ(module->TriggerConditions[32], 1);
    EXPECT_EQ(module->TriggerConditions[3], 1);
    module->TrigClick(32);
    module->TrigClick(32);
    EXPECT_EQ(module->TriggerConditions[32], 0) << "three clicks: back to none";
    EXPECT_EQ(module->TriggerConditions[3], 0) << "cleared on the way, and stays so";
}

TEST_F(MsoCapture, ChannelsAreCorrectedWithTheirOwnCalibration)
{
    // CH2 reads 0.3 V high; its calibration in the pod knows it.
    podsim::CaptureModel model = podsim::captureModel();
    model.analogZeroVolts[1] = 0.3;
    podsim::setCaptureModel(model);
    // 0.3 / 0.078125 = 3.84 counts, so the stored zero is 131.84.
    const float zero = 128 + 0.3f / 0.078125f;
    const auto bytes = *quelb::calibration::EncodeCalibrationValue(zero);
    // Address 108 holds CH2's zero count.
    pod->setEepromContents(108, {bytes.begin(), bytes.end()});
    pod->setAnalog(1, podsim::dcVolts(2.5));
    form->Load();
    EXPECT_NEAR(module->Calibration.Ch2ZeroCount, zero, 1e-4);
    // Selects CH2, whose zero the captures then use.
    module->Command19Click();
    EXPECT_EQ(module->ChannelCode, quelb::calibration::Ch2Code);
    EXPECT_EQ(form->SignalLabel8->text(), "CH 2");
    capture();
    // 2.5 V on CH2 reads 2.8 V raw, or 163.84 counts; CH2's zero of 131.84 brings it back to 128 +
    // 32 = 160.
    EXPECT_EQ(ScopeData(1000), 160) << "2.5 V on the nominal scale";

    module->ChannelCode = 7;   // any code but CH1's takes CH2's values
    capture();
    EXPECT_EQ(ScopeData(1000), 160);
}

TEST_F(MsoCapture, StopBeforeTheTriggerAndTheButtonsLock)
{
    pod->setAnalog(0, podsim::dcVolts(0));
    form->Load();
    // From none, one click gives rising.
    module->TrigClick(32);                    // rising through 9.9 V: never
    form->VScroll1->setValue(99);
    run().Command1Click();
    EXPECT_TRUE(module->Capturing);
    EXPECT_EQ(form->Acquisition.Command1->text(), "Stop");
    // Timer3 holds the button for 1500 ms; the size list and the rate test are also disabled while
    // capturing.
    EXPECT_FALSE(form->Acquisition.Command1->isEnabled()) << "locked for 1.5 s";
    EXPECT_EQ(run().Timer3().interval(), 1500);
    EXPECT_FALSE(form->SizeList->isEnabled());
    EXPECT_FALSE(form->RateTestMenu->isEnabled());
    // A watch tick during a capture starts nothing, so StartUps stays 1.
    module->Timer2Timer();                    // the watch keeps out of a capture
    EXPECT_EQ(module->StartUps, 1);
    // Two polls without a trigger leave the capture waiting.
    run().Timer1Timer();
    run().Timer1Timer();
    EXPECT_TRUE(module->Capturing);
    EXPECT_EQ(form->Status->text(), "Waiting for Trigger");

    // Firing Timer3 by hand ends the lock and makes Run/Stop the default button.
    run().Timer3().timeout({});
    EXPECT_TRUE(form->Acquisition.Command1->isEnabled());
    EXPECT_TRUE(form->Acquisition.Command1->isDefault());
    // Stop keeps what was read as valid data, and ACL begins with "Was ".
    run().Command1Click();                    // Stop
    EXPECT_FALSE(module->Capturing);
    EXPECT_EQ(form->Acquisition.Command1->text(), "Run");
    EXPECT_EQ(form->Status->text(), "Stopped");
    EXPECT_TRUE(module->DataValid);
    EXPECT_TRUE(form->SizeList->isEnabled());
    EXPECT_TRUE(module->ACL.startsWith("Was ")) << module->ACL.toStdString();
}

TEST_F(MsoCapture, ExitWhileCapturingStopsTheStreamFirst)
{
    form->Load();
    module->TrigClick(32);
    form->VScroll1->setValue(99);
    run().Command1Click();
    ASSERT_TRUE(module->Capturing);
    // EndProgram stops the capture and asks once for the end; the driver then reports no capture
    // running. running starts at 1, so the call must write it.
    module->EndProgram();
    EXPECT_FALSE(module->Capturing);
    EXPECT_EQ(services.endRequests, 1);
    uint8_t breaks = 0, running = 1, triggered = 0, full = 0;
    int32_t start = 0, end = 0, trigger = 0;
    CaptureStatus(&breaks, &running, &triggered, &start, &end, &trigger, &full);
    EXPECT_EQ(running, 0);
}

class MsoBreaks : public Mso {};

TEST_F(MsoBreaks, BreakLowersTheRateExceptAtTheSlowest)
{
    // Pod 1 with a top rate of 247. The host rate of 1e6 bytes a second cannot keep up, so every
    // capture breaks.
    plug(1);
    store("MaxRate", " 247");
    podsim::CaptureModel model;
    model.hostBytesPerSecond = 1e6;          // far below two bytes per sample at 24 Msps
    podsim::setCaptureModel(model);
    struct Case {
        const char *rate;
        const char *after;
    } cases[] = {{" 247", "16 Msps"}, {" 17", " 1 Msps"}};
    for (const Case &c : cases) {
        store("Rate", c.rate);
        // A fresh module and window per case, so Load reads the stored Rate; Timer2 is stopped so
        // only these polls run.
        MsoModule fresh(services);
        MsoForm window(fresh);
        window.Timer2.stop();
        window.Load();
        services.messages.clear();
        window.Mso().Run().Command1Click();
        // Polls every 5 ms against a 60 s wall-clock limit, after which exactly one break message
        // must have been shown.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fresh.Capturing && std::chrono::steady_clock::now() < deadline) {
            window.Mso().Run().Timer1Timer();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(fresh.Capturing) << c.rate;
        ASSERT_EQ(services.messages.size(), 1) << c.rate;
        EXPECT_TRUE(services.messages[0].startsWith("There was a break in the sampled data.  Your sample rate"));
        EXPECT_EQ(window.RateList->currentText(), c.after);
        // Closed so the next case opens the pod afresh.
        ClosePod();
    }
}

TEST_F(MsoDemo, DemoCapturesEndOnTheirFirstPollButTheVeryFirst)
{
    form->Load();
    ASSERT_TRUE(module->DemoMode);
    auto &run = form->Mso().Run();
    run.Controls().TriggerPositionScroll->setValue(30);
    run.Command1Click();
    // The first poll after Run only reads; the second ends the capture.
    run.Timer1Timer();
    EXPECT_TRUE(module->Capturing) << "the first poll since the start only reads";
    run.Timer1Timer();
    EXPECT_FALSE(module->Capturing);
    EXPECT_EQ(module->TriggerSample, 314573);   // 30 % of 1048576, halves to even
    // A second Run ends on its first poll.
    run.Command1Click();
    run.Timer1Timer();
    EXPECT_FALSE(module->Capturing);
}
