// The mixed-signal window headless: start-up, pod watch, exit, EEPROM dump,
// captures on the simulated pod and what the display draws.
#include "mso_fixture.h"

#include "analogscale.h"
#include "clock.h"
#include "colors.h"
#include "fast_clock.h"
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <QSettings>
#include <QTimer>
#include <chrono>
#include <thread>

using namespace quelb::mso;
using quelb::toolkit::bgrColor;
using quelb::toolkit::WindowTest;


TEST_F(Mso, WithoutAPodStartsInDemoModeOnCh1)
{
    form->Load();
    EXPECT_TRUE(module->DemoMode);
    EXPECT_TRUE(module->InitDone);
    EXPECT_EQ(module->OutputLog, QStringList({"InitFailed", "BufferAllocated", "BufferAllocated"}));
    EXPECT_EQ(form->DemoOn->text(), "No Quelb");
    EXPECT_EQ(form->PodList->itemText(0), "Demo");
    EXPECT_EQ(module->MaxRateCode, 167);
    EXPECT_EQ(module->RateCode, 167);
    EXPECT_EQ(stored("MaxRate"), "") << "no speed test ran, so none is stored";
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_NE(module->LogicBuffer, nullptr);
    EXPECT_NE(module->ScopeBuffer, nullptr);
    EXPECT_EQ(module->Calibration.Ch1VoltsPerCount, 0.078125f);
    EXPECT_EQ(module->Calibration.Ch2ZeroCount, 128.0f);
    EXPECT_EQ(module->ChannelText, "3");
    EXPECT_EQ(form->SignalLabel8->text(), "CH 1");
    EXPECT_EQ(module->VoltsDivIndex, 7);
    EXPECT_EQ(module->TimebaseIndex, 16);
    EXPECT_EQ(module->VoltsPerDiv, 5.0f);
    EXPECT_TRUE(services.playedSounds.isEmpty()) << "start-up stays silent";
    EXPECT_EQ(form->SizeList->itemText(0), " 1 M");
    // 2 us/div at 16 Msps over the trace's ten divisions.
    EXPECT_FLOAT_EQ(module->FractionalSamplesPerPixel,
                    float(0.000002 * 16e6 / (form->Analog.Wave8->width() / 10.0)));
    form->grab().save(QStringLiteral(QUELB_BUILD_DIR "/mso-layout.png"));
}

TEST_F(MsoOnPod, StartUpReadsTheCalibrationAndRepairsWhatIsOutOfRange)
{
    using quelb::calibration::EncodeCalibrationValue;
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
    EXPECT_EQ(module->Calibration.Ch1VoltsPerCount, quelb::calibration::DecodeCalibrationValue(
                                                        *EncodeCalibrationValue(0.08f)));
    EXPECT_EQ(module->Calibration.Ch2VoltsPerCount, 0.078125f);
    EXPECT_EQ(module->Calibration.Ch1ZeroCount, 120.0f);
    EXPECT_EQ(module->Calibration.Ch2ZeroCount, 140.0f);
    const auto eeprom = pod->eepromContents();
    EXPECT_EQ(std::vector<uint8_t>(eeprom.begin() + 100, eeprom.begin() + 104),
              std::vector<uint8_t>({0x00, 0x00, 0x14, 0x00}));
}

TEST_F(Mso, FirstStartMeasuresTheFastestMixedSignalRate)
{
    plug(1);
    // Real-time streaming on a clock 20 times fast; the computer takes 28 MB/s,
    // two bytes per sample: 12 Msps passes, 16 Msps does not.
    quelb::testing::FastClock fast(20);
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
    pod->clearRequestLog();
    module->Timer2Timer();
    EXPECT_EQ(module->StartUps, 2) << "a full start-up";
    EXPECT_FALSE(module->DemoMode);
    EXPECT_EQ(form->DemoOn->text(), "Quelb OK");
    EXPECT_FALSE(pod->requestLog().empty()) << "the calibration is read again";
}

TEST_F(MsoOnPod, WatchTickDuringTheStartUpDoesNotStartAnother)
{
    QTimer::singleShot(0, form.get(), [this] { module->Timer2Timer(); });
    form->Load();                          // yields once before its first redraw
    EXPECT_EQ(module->StartUps, 1);
    EXPECT_TRUE(module->InitDone);
}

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
