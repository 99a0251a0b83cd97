// The capture run and the display on the logic analyzer's main window.
#include "captureview.h"
#include "colors.h"
#include "form1.h"
#include "windowtest.h"
#include "wjmodule.h"

#include <QSettings>

using namespace quelb::instrument;
using quelb::toolkit::paletteColor;

namespace {

// Each test gets a module and window loaded with no pod, so it runs in demo mode. Teardown frees
// the window before the module it refers to.
class MainRoad : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        module = std::make_unique<WJModule>(services, "quelbqvla");
        form = std::make_unique<Form1>(*module);
        form->Load();   // no pod: demo mode
    }
    void TearDown() override
    {
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    std::unique_ptr<WJModule> module;
    std::unique_ptr<Form1> form;
};

} // namespace

TEST_F(MainRoad, DemoCaptureFromAcquireToTheDrawnTrigger)
{
    ASSERT_TRUE(module->DemoMode);
    // Acquire starts a capture and locks the size and pod lists until it ends.
    form->Acquisition.Command1->click();
    EXPECT_TRUE(module->Capturing);
    EXPECT_EQ(form->Acquisition.Command1->text(), "Stop");
    EXPECT_EQ(form->Status->text(), "Waiting for Trigger");
    EXPECT_FALSE(form->SizeList->isEnabled());
    EXPECT_FALSE(form->PodList->isEnabled());

    // One timer tick finishes the demo capture: the button, the status and the lists come back,
    // and a full 1048576-sample capture is valid.
    form->Parts().Run().Timer1Timer();
    EXPECT_FALSE(module->Capturing);
    EXPECT_EQ(form->Acquisition.Command1->text(), "Acquire");
    EXPECT_EQ(form->Status->text(), "Stopped");
    EXPECT_TRUE(form->SizeList->isEnabled());
    EXPECT_TRUE(form->PodList->isEnabled());
    EXPECT_TRUE(module->DataValid);
    EXPECT_EQ(module->ValidSamples, 1048576);
    // 10 % of 1048576 is 104857.6, which comes out as 104858.
    EXPECT_EQ(module->TriggerSample, 104858);   // trigger position 10 %
    EXPECT_TRUE(services.messages.isEmpty());

    // The trigger line at the centre of every trace.
    const double x = quelb::display::ColumnOf(*module, module->TriggerSample);
    EXPECT_NEAR(x, form->Parts().Display().TraceWidth() / 2.0, 1);
    // Of the three columns around the trigger column, exactly one at row 12 of trace 6 has palette
    // colour 12, so the line is drawn once and in place.
    int light = 0;
    for (int column = static_cast<int>(x) - 1; column <= static_cast<int>(x) + 1; ++column)
        light += form->Display.Wave[6]->image().pixelColor(column, 12) == paletteColor(12);
    EXPECT_EQ(light, 1);
}

TEST_F(MainRoad, ABreakSelectsTheNextSlowerRateExceptAtTheSlowest)
{
    quelb::toolkit::selectAndRun(form->RateList, 0, [&] { module->RateListClick(); });
    // From 24 Msps the next slower rate is 16 Msps, code 167, and it is stored as text with a
    // leading space.
    form->Parts().SelectSlowerRate();
    EXPECT_EQ(form->RateList->currentText(), "16 Msps");
    EXPECT_EQ(module->RateCode, 167);
    EXPECT_EQ(QSettings("quelb", "quelbqvla").value("Startup/Rate").toString(), " 167");

    const int slowest = form->RateList->count() - 1;
    quelb::toolkit::selectAndRun(form->RateList, slowest, [&] { module->RateListClick(); });
    // At the last entry there is nothing slower, so 1 Msps and code 17 stay.
    form->Parts().SelectSlowerRate();
    EXPECT_EQ(form->RateList->currentText(), " 1 Msps");
    EXPECT_EQ(module->RateCode, 17);
}

TEST_F(MainRoad, ClockOptionsPickTheCaptureImage)
{
    form->ExternalCLK->setChecked(true);
    form->CLKEdge->click();                 // falling
    form->TRIGValid->click();
    form->TRIGValid->click();               // TRG low
    // External clock, falling edge and TRG low give 9. Switching to the internal clock alone gives
    // 2, with the edge and TRG choices left as they were.
    EXPECT_EQ(form->Parts().PrepareCapture().clockSelector, 9u);
    form->InternalCLK->setChecked(true);
    EXPECT_EQ(form->Parts().PrepareCapture().clockSelector, 2u);
}
