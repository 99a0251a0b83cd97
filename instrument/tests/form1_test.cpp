/*
 * Drives the logic analyzer's main window through its module. It covers demo start-up without a
 * pod, how stored rates are read and when the speed test runs, the rate and size lists, the
 * trigger and clock buttons, exit, and a picture of the window. A second fixture installs a
 * simulated pod bus before the window is made, for choosing pods and the first-start speed test.
 * Settings live under Startup in the program's QSettings, so a test can seed them before Load or
 * check what Load stored.
 */
#include "form1.h"
#include "windowtest.h"
#include "wjmodule.h"

#include "clock.h"
#include "streaming_clock.h"
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <QAbstractItemView>
#include <QSettings>
#include <QStyleOptionComboBox>

using namespace quelb::instrument;
using quelb::toolkit::WindowTest;

namespace {

// SetUp does not call Load, so each test can store settings or plug pods first.
class LogicAnalyzer : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        module = std::make_unique<WJModule>(services, "quelbqvla");
        form = std::make_unique<Form1>(*module);
    }

    void TearDown() override
    {
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    QStringList entries(const QComboBox *list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    // Stored numbers are text with a leading space, such as " 87".
    QString stored(const QString &key) const
    {
        return QSettings("quelb", "quelbqvla").value("Startup/" + key).toString();
    }

    void store(const QString &key, const QString &value)
    {
        QSettings("quelb", "quelbqvla").setValue("Startup/" + key, value);
    }

    // A button shows a picture only when it holds that same icon, compared by cache key.
    bool shows(const QToolButton *button, const QIcon &picture) const
    {
        return button->icon().cacheKey() == picture.cacheKey();
    }

    std::unique_ptr<WJModule> module;
    std::unique_ptr<Form1> form;
};

} // namespace

TEST_F(LogicAnalyzer, WithoutAPodStartsInDemoMode)
{
    form->Load();
    EXPECT_EQ(entries(form->PodList), QStringList{"Demo"});
    EXPECT_TRUE(module->DemoMode);
    EXPECT_TRUE(module->InitDone);
    // The first log line records that no pod opened.
    EXPECT_EQ(module->OutputLog.first(), "InitFailed");
    // demo speed test: both codes 247, nothing stored by the test itself
    EXPECT_EQ(module->MaxRateCode, 247);
    EXPECT_EQ(module->RateCode, 247);
    EXPECT_EQ(stored("MaxRate"), "");
    EXPECT_EQ(entries(form->RateList).size(), 9);
    EXPECT_EQ(form->RateList->currentText(), "24 Msps");
    EXPECT_EQ(module->TriggerSteps, 4);
    EXPECT_FALSE(form->TRIGValid->isEnabled());
    EXPECT_FALSE(form->CLKEdge->isEnabled());
    EXPECT_TRUE(shows(form->TRIGValid, form->DontCare));
    EXPECT_TRUE(shows(form->CLKEdge, form->Rise));
    EXPECT_EQ(module->TraceColors[1], 0x4080u);
    EXPECT_EQ(module->TraceColors[8], 0xFFFFFFu);

    // Choosing "Demo" again keeps demo mode.
    form->PodList->activated(0);
    EXPECT_TRUE(module->DemoMode);
    EXPECT_EQ(module->OutputLog.last(), "InitFailed");
}

TEST_F(LogicAnalyzer, StoredRatesAreReadAsBytesAndAMissingMaximumRunsTheTest)
{
    // Without a pod the speed test only sets 247, so the codes show whether it ran.
    const struct { const char *rate, *maxRate; uint8_t code, maxCode; const char *selected; } cases[] = {
        {" 87", " 247", 87, 247, " 8 Msps"},   // stored: no speed test
        {"87.5", "127", 88, 127, ""},          // rounded half to even; 88 is no rate
        {" 300", " 247", 0, 247, ""},           // outside a byte: 0, then 2 Msps
        {" 87", " 1000", 247, 247, "24 Msps"}, // maximum outside a byte: test runs
        {"fast", "slow", 247, 247, "24 Msps"},  // not numbers: 0
    };
    // Each case seeds both settings, then loads a fresh module and window, so only the stored
    // values decide the start-up.
    for (const auto &c : cases) {
        store("Rate", c.rate);
        store("MaxRate", c.maxRate);
        WJModule fresh(services, "quelbqvla");
        Form1 window(fresh);
        window.Load();
        // A code of 0 becomes 27, shown as 2 Msps, so the rows expecting 0 check for 27 instead.
        const uint8_t expectedCode = c.code == 0 ? 27 : c.code;
        EXPECT_EQ(fresh.RateCode, expectedCode) << c.rate << " " << c.maxRate;
        EXPECT_EQ(fresh.MaxRateCode, c.maxCode) << c.rate << " " << c.maxRate;
        EXPECT_EQ(window.RateList->currentText(), expectedCode == 27 ? " 2 Msps" : c.selected) << c.rate;
        // Demo mode never writes the maximum, so the seeded text survives even when it is not a
        // number.
        EXPECT_EQ(stored("MaxRate"), c.maxRate); // never written in demo mode
    }
}

TEST_F(LogicAnalyzer, RateListFollowsTheMeasuredMaximum)
{
    form->Load();
    const struct { bool demo; uint8_t max, rate; int entries; const char *selected; uint8_t code; } cases[] = {
        {false, 127, 247, 7, "12 Msps", 127},
        {false, 87, 27, 6, " 2 Msps", 27},
        {false, 17, 87, 1, " 1 Msps", 17},
        {true, 127, 247, 9, "24 Msps", 247},
        {false, 0, 0, 9, "", 0},
    };
    // Rate is first set to a marker, which is overwritten only when the refill selects a rate.
    for (const auto &c : cases) {
        store("Rate", "unchanged");
        module->DemoMode = c.demo;
        module->MaxRateCode = c.max;
        module->RateCode = c.rate;
        module->FillRateAndSizeLists();
        // Max 87 lists six rates from 8 Msps and keeps code 27, and max 17 leaves only 1 Msps and
        // forces 17. Max 0 lists all nine rates with nothing selected and code 0.
        EXPECT_EQ(form->RateList->count(), c.entries) << int(c.max);
        EXPECT_EQ(form->RateList->currentText(), c.selected) << int(c.max);
        EXPECT_EQ(module->RateCode, c.code) << int(c.max);
        // A selection stores the rate; no selection stores nothing.
        EXPECT_EQ(stored("Rate"), c.selected[0] ? QString::number(c.code).prepend(' ') : "unchanged");
    }
    // The user's choice sets and stores the rate.
    form->RateList->setCurrentIndex(3);
    // Entry 3 of the full demo list is 8 Msps, code 87.
    form->RateList->activated(3);
    EXPECT_EQ(module->RateCode, 87);
    EXPECT_EQ(stored("Rate"), " 87");
}

TEST_F(LogicAnalyzer, SizeListRemakesTheBufferAndRefillsToTheSameEntry)
{
    form->Load();
    // 5963776 samples allow five million-sample entries, and a count of 1048576 matches entry 0.
    module->MaxSamples = 5963776;
    module->NumberOfSamples = 1048576;
    module->FillRateAndSizeLists();
    EXPECT_EQ(entries(form->SizeList),
              QStringList({" 1 Million Samples", " 2 Million Samples", " 3 Million Samples",
                           " 4 Million Samples", " 5 Million Samples"}));
    EXPECT_EQ(form->SizeList->currentIndex(), 0);

    module->DataValid = true;
    // The traces are painted red so that their clearing can be seen.
    for (quelb::toolkit::PictureBox *trace : form->Display.Wave)
        trace->box(0, 0, trace->width(), trace->height(), Qt::red, true);
    form->SizeList->setCurrentIndex(1);
    // Choosing a size makes a buffer of 2031616 samples, drops the capture, clears every trace,
    // stores the count and logs the allocation.
    form->SizeList->activated(1);
    EXPECT_EQ(module->NumberOfSamples, 2031616);
    EXPECT_NE(module->LogicBuffer, nullptr);
    EXPECT_FALSE(module->DataValid);
    for (const quelb::toolkit::PictureBox *trace : form->Display.Wave)
        EXPECT_EQ(trace->image().pixelColor(0, 0), trace->backColor()) << "the lost capture's traces are cleared";
    EXPECT_EQ(stored("NumberOfSamples"), " 2031616");
    EXPECT_EQ(module->OutputLog.last(), "BufferAllocated");

    // A refill finds the entry for the current count, so the choice survives.
    module->FillRateAndSizeLists();
    EXPECT_EQ(form->SizeList->currentIndex(), 1);
    EXPECT_EQ(module->NumberOfSamples, 2031616);
}

// The lists offer fixed entries: no typing, and every entry shows whole in the
// box and in the open list, up to the largest pod's 2115 million samples.
TEST_F(LogicAnalyzer, ListsTakeNoTypingAndShowTheirEntriesWhole)
{
    form->Load();
    // 2115 million samples give 2115 size entries, the widest labels the list must show.
    module->MaxSamples = 2115 * 1000000;
    module->NumberOfSamples = 1048576;
    module->FillRateAndSizeLists();
    ASSERT_EQ(form->SizeList->count(), 2115);
    form->show();
    for (QComboBox *list : {form->PodList, form->SizeList, form->RateList}) {
        EXPECT_FALSE(list->isEditable());
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        EXPECT_LE(widest, field.width()) << list->toolTip().toStdString();
        list->showPopup();
        // The open list needs the text plus a focus-frame margin and one pixel on each side.
        const int entryMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        EXPECT_LE(widest + entryMargins, list->view()->viewport()->width()) << list->toolTip().toStdString();
        list->hidePopup();
    }
}

TEST_F(LogicAnalyzer, PodAndSizeChoicesAreRefusedWhileCapturing)
{
    form->Load();
    // The buffer, count, log length and rate are noted so the refused choices can be shown to
    // change none of them.
    uint8_t *buffer = module->LogicBuffer;
    const int32_t samples = module->NumberOfSamples;
    const qsizetype logLines = module->OutputLog.size();
    module->RateCode = 87;
    module->Capturing = true;

    // With Capturing set, none of these choices may act.
    form->SizeList->setCurrentIndex(0);
    form->SizeList->activated(0);
    form->PodList->setCurrentIndex(0);
    form->PodList->activated(0);
    form->RateTestMenu->trigger();

    EXPECT_EQ(module->LogicBuffer, buffer);
    EXPECT_EQ(module->NumberOfSamples, samples);
    EXPECT_EQ(form->SizeList->currentIndex(), 0);
    EXPECT_EQ(module->OutputLog.size(), logLines); // no pod opened, no buffer made
    EXPECT_EQ(module->RateCode, 87);               // no speed test (it would set 247 here)
}

TEST_F(LogicAnalyzer, TriggerButtonsBuildThePatterns)
{
    form->Load();
    form->Trig[0]->click();                 // step 1 signal 0: high
    form->Trig[3]->click();
    form->Trig[3]->click();                 // step 1 signal 3: low
    EXPECT_TRUE(shows(form->Trig[0], form->High));
    EXPECT_TRUE(shows(form->Trig[3], form->Low));
    EXPECT_EQ(module->TriggerPatterns[0], 0); // a click does not rebuild
    module->BuildTriggerPatterns();
    EXPECT_EQ(module->TriggerPatterns[0], 0x09);
    EXPECT_EQ(module->TriggerPatterns[1], 0x01);

    // An edge from a file is shown, and one click makes it don't care.
    module->TriggerConditions[9] = Rise;
    // A refill redraws the trigger buttons from TriggerConditions, which shows the rise set
    // directly.
    module->FillRateAndSizeLists();
    EXPECT_TRUE(shows(form->Trig[9], form->Rise));
    form->Trig[9]->click();
    EXPECT_EQ(module->TriggerConditions[9], DontCare);
    EXPECT_TRUE(shows(form->Trig[9], form->DontCare));

    // Clear with all four steps set.
    for (QToolButton *button : form->Trig)
        button->click();
    // Buttons 24 to 31 were don't care, so one click made them high, and step 4's mask at byte 6
    // becomes 0xFF.
    module->BuildTriggerPatterns();
    EXPECT_EQ(module->TriggerPatterns[6], 0xFF);
    // Clear returns every button to don't care and leaves all eight pattern bytes at 0.
    form->Command6->click();
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(shows(form->Trig[i], form->DontCare)) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(module->TriggerPatterns[i], 0) << i;
}

TEST_F(LogicAnalyzer, ClockOptionsAndTheirButtons)
{
    form->Load();
    // The external clock disables the rate list and enables the edge and TRG buttons, and the
    // internal clock at the end undoes this.
    form->ExternalCLK->click();
    EXPECT_FALSE(form->RateList->isEnabled());
    EXPECT_TRUE(form->CLKEdge->isEnabled());
    EXPECT_TRUE(form->TRIGValid->isEnabled());

    form->CLKEdge->click();
    EXPECT_EQ(module->ClockEdgeMode, 1);
    EXPECT_TRUE(shows(form->CLKEdge, form->Fall));
    form->CLKEdge->click();
    EXPECT_EQ(module->ClockEdgeMode, 0);
    EXPECT_TRUE(shows(form->CLKEdge, form->Rise));

    // TRIGValid goes 1, 2, then back to 0, showing high, low and then don't care.
    const QIcon *pictures[] = {&form->High, &form->Low, &form->DontCare};
    for (int click = 0; click < 3; ++click) {
        form->TRIGValid->click();
        EXPECT_EQ(module->TrigValidMode, (click + 1) % 3);
        EXPECT_TRUE(shows(form->TRIGValid, *pictures[click]));
    }

    form->InternalCLK->click();
    EXPECT_TRUE(form->RateList->isEnabled());
    EXPECT_FALSE(form->CLKEdge->isEnabled());
    EXPECT_FALSE(form->TRIGValid->isEnabled());
}

TEST_F(LogicAnalyzer, ExitAndClosingEndTheProgram)
{
    form->Load();
    module->Capturing = true;
    // Exit stops a running capture and asks once to end the program, and closing the window asks
    // again.
    form->ExitMenu->trigger();
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_FALSE(module->Capturing);
    form->show();
    form->close();
    EXPECT_EQ(services.endRequests, 2);
}

TEST_F(LogicAnalyzer, MainWindowPictureAfterStartUp)
{
    form->Load();
    form->show();
    // At 15 twips per pixel, 2280 and 2760 twips are 152 and 184 pixels.
    EXPECT_EQ(form->Trig[31]->geometry(), QRect(152, 184, 25, 25)); // 2280, 2760 twips
    EXPECT_GE(form->centralWidget()->height(), form->AcquisitionControl->geometry().bottom());
    EXPECT_LT(form->centralWidget()->height(), form->Output->y()); // the start-up log stays hidden
    // The picture is saved in the build folder so it can be looked at.
    EXPECT_TRUE(form->grab().save(QUELB_BUILD_DIR "/quelbqvla-main-window.png"));
}

namespace {

// The same window on a simulated bus with pods plugged in.
class LogicAnalyzerOnPods : public LogicAnalyzer {
protected:
    // The simulated bus is installed before the base SetUp makes the module, and it is removed
    // only after the window and module are gone.
    void SetUp() override
    {
        sim = podsim::install();
        LogicAnalyzer::SetUp();
    }

    void TearDown() override
    {
        LogicAnalyzer::TearDown();
        podsim::uninstall();
    }

    std::shared_ptr<podsim::Pod> plug(uint16_t id)
    {
        podsim::DeviceSpec spec;
        spec.podId = id;
        return sim->plug(spec);
    }

    void choosePod(int entry)
    {
        form->PodList->setCurrentIndex(entry);
        form->PodList->activated(entry);
    }

    std::shared_ptr<podsim::Sim> sim;
};

} // namespace

TEST_F(LogicAnalyzerOnPods, ListsThePodsOpensTheFirstAndChangesOnAChoice)
{
    plug(5);
    const auto second = plug(9);
    store("Rate", " 87");
    store("MaxRate", " 247");
    form->Load();
    EXPECT_EQ(entries(form->PodList), QStringList({" 5", " 9"}));
    EXPECT_EQ(form->PodList->currentIndex(), 0);
    // Load opens the first pod once and allocates the buffer twice.
    EXPECT_EQ(module->OutputLog, QStringList({"InitOK", "BufferAllocated", "BufferAllocated"}));
    EXPECT_FALSE(module->DemoMode);
    EXPECT_EQ(module->RateCode, 87);
    EXPECT_EQ(form->RateList->count(), 9);
    EXPECT_EQ(form->RateList->currentText(), " 8 Msps");

    second->clearRequestLog();
    choosePod(1);
    // Choosing pod 9 opens it now, as the new requests in its log show.
    EXPECT_EQ(module->LastResult, 1);
    EXPECT_FALSE(module->DemoMode);
    EXPECT_FALSE(second->requestLog().empty()); // opened now

    sim->unplug(second); // a listed pod that no longer opens
    choosePod(1);
    EXPECT_EQ(module->OutputLog.last(), "InitFailed");
    EXPECT_TRUE(module->DemoMode);

    choosePod(0);
    EXPECT_EQ(module->OutputLog.last(), "InitOK");
    EXPECT_FALSE(module->DemoMode);
    // Buffer and settings stay as they were.
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_EQ(stored("MaxRate"), " 247");
}

TEST_F(LogicAnalyzerOnPods, FirstStartRunsTheSpeedTestAndStoresTheRates)
{
    // The pod streams in real time on a clock that runs 20 times fast; the
    // computer takes at most the given MB/s (one byte per logic sample).
    quelb::testing::StreamingClock fast(plug(1), 20);
    quelb::setClock(&fast);
    // The capture model is kept so it can be put back for later tests.
    const podsim::CaptureModel before = podsim::captureModel();
    // At 14 MB/s the test passes up to code 127, giving seven rates from 12 Msps. At 0.5 MB/s
    // nothing passes, 0 is stored, and the list falls back to all nine rates with 2 Msps.
    const struct { double ceilingMsps; uint8_t maxCode, code; const char *maxRate, *rate, *selected; int rates; } cases[] = {
        {14, 127, 127, " 127", " 127", "12 Msps", 7},
        {0.5, 0, 27, " 0", " 27", " 2 Msps", 9}, // nothing passed: stored 0, runs again next time
    };
    for (const auto &c : cases) {
        // The settings are cleared each time, so every Load is a first start that runs the speed
        // test.
        QSettings("quelb", "quelbqvla").clear();
        podsim::CaptureModel model = before;
        model.hostBytesPerSecond = c.ceilingMsps * 1e6;
        podsim::setCaptureModel(model);
        WJModule fresh(services, "quelbqvla");
        Form1 window(fresh);
        window.Load();
        EXPECT_EQ(fresh.MaxRateCode, c.maxCode) << c.ceilingMsps;
        EXPECT_EQ(fresh.RateCode, c.code) << c.ceilingMsps;
        EXPECT_EQ(stored("MaxRate"), c.maxRate) << c.ceilingMsps;
        EXPECT_EQ(stored("Rate"), c.rate) << c.ceilingMsps;
        EXPECT_EQ(window.RateList->count(), c.rates) << c.ceilingMsps;
        EXPECT_EQ(window.RateList->currentText(), c.selected) << c.ceilingMsps;
        EXPECT_EQ(fresh.NumberOfSamples, 1048576);
        EXPECT_NE(fresh.LogicBuffer, nullptr);
        EXPECT_EQ(stored("NumberOfSamples"), " 1048576");
        EXPECT_EQ(window.Status->text(), "Stopped");
        // One pod open and two buffer allocations, the same as a start with stored rates.
        EXPECT_EQ(fresh.OutputLog, QStringList({"InitOK", "BufferAllocated", "BufferAllocated"}));
    }
    podsim::setCaptureModel(before);
    quelb::setClock(nullptr);
}
