// The signal generator's window, headless: start-up, generation in demo
// mode, the drawn display and the capture files.
#include "capturesettings.h"
#include "colors.h"
#include "sgform.h"
#include "sgmodule.h"
#include "windowtest.h"

#include <quelbpod/quelbpod.h>

#include <QFile>
#include <QSettings>

using namespace quelb::siggen;
using quelb::toolkit::MessageAnswer;
using quelb::toolkit::paletteColor;
using quelb::toolkit::WindowTest;

namespace {

class SignalGenerator : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        module = std::make_unique<SGModule>(services);
        form = std::make_unique<SGForm>(*module);
    }

    void TearDown() override
    {
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    QString stored(const QString &key) const
    {
        return QSettings("quelb", "quelbwjsg").value("Startup/" + key).toString();
    }

    void store(const QString &key, const QString &value) { QSettings("quelb", "quelbwjsg").setValue("Startup/" + key, value); }

    QStringList entries(const QComboBox *list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    void chooseRate(const QString &text)
    {
        const int index = form->RateList->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        form->RateList->setCurrentIndex(index);
        form->RateList->activated(index);
    }

    void chooseSize(int index)
    {
        form->SizeList->setCurrentIndex(index);
        form->SizeList->activated(index);
    }

    QColor wavePixel(int signal, int x, int y) const { return form->Display.Wave[signal]->image().pixelColor(x, y); }
    int traceWidth() const { return module->Display().TraceWidth(); }

    std::unique_ptr<SGModule> module;
    std::unique_ptr<SGForm> form;
};

} // namespace

TEST_F(SignalGenerator, StartsFromItsSettings)
{
    // Without a pod: demo mode, all nine rates, no speed test stored.
    const struct { const char *rate, *maxRate, *samples; uint8_t code; const char *selected; int rates;
                   int32_t numberOfSamples; int sizeEntry; int32_t screenStart; } cases[] = {
        {nullptr, nullptr, nullptr, 247, "24 Msps", 9, 1048576, 0, -104858}, // first start in demo mode
        {" 87", " 247", " 3014656", 87, " 8 Msps", 9, 3014656, 2, -301466},  // size entry 2
        {" 5", " 247", nullptr, 27, " 2 Msps", 9, 1048576, 0, -104858},      // no rate: 2 Msps
    };
    for (const auto &c : cases) {
        QSettings("quelb", "quelbwjsg").clear();
        if (c.rate) {
            store("Rate", c.rate);
            store("MaxRate", c.maxRate);
        }
        if (c.samples)
            store("NumberOfSamples", c.samples);
        SGModule fresh(services);
        SGForm window(fresh);
        window.Load();
        EXPECT_TRUE(fresh.DemoMode);
        EXPECT_EQ(fresh.RateCode, c.code) << c.rate;
        EXPECT_EQ(window.RateList->count(), c.rates);
        EXPECT_EQ(window.RateList->currentText(), c.selected) << c.rate;
        EXPECT_EQ(fresh.NumberOfSamples, c.numberOfSamples);
        EXPECT_EQ(window.SizeList->currentIndex(), c.sizeEntry);
        ASSERT_NE(fresh.LogicBuffer, nullptr);
        EXPECT_EQ(fresh.LogicBuffer[0], 0xFF);
        EXPECT_EQ(fresh.LogicBuffer[fresh.NumberOfSamples - 1], 0xFF);
        EXPECT_EQ(fresh.OutputLog, QStringList({"InitFailed", "BufferAllocated"}));
        EXPECT_EQ(stored("MaxRate"), c.maxRate ? c.maxRate : "");
        // The start-up ends zoomed out on the whole waveform, with the Zoom-and-Scroll tool.
        EXPECT_EQ(fresh.ScreenStart, c.screenStart);
        EXPECT_FALSE(fresh.SelectTool);
        EXPECT_EQ(fresh.GenerateTrigger, 0);
        EXPECT_TRUE(window.CLKRise->isChecked());
    }
}

TEST_F(SignalGenerator, AStoredSizeTheLibraryCannotMakeStartsInDemoModeWithoutABuffer)
{
    store("NumberOfSamples", " 1000000");
    form->Load();
    EXPECT_EQ(module->LogicBuffer, nullptr);
    EXPECT_EQ(module->OutputLog, QStringList({"InitFailed", "Failed to Allocate Memory", "BufferAllocated"}));
    EXPECT_TRUE(services.messages.isEmpty());
    // Generate sends nothing and ends at the first poll; the display shows no samples.
    form->Command1->click();
    module->Timer1Timer();
    EXPECT_FALSE(module->Generating);
    EXPECT_EQ(form->Status->text(), "Stopped");
}

TEST_F(SignalGenerator, RateListRescalesOnYesAndStoresTheRate)
{
    store("Rate", " 127");
    store("MaxRate", " 247");
    form->Load();
    uint8_t *samples = module->LogicBuffer;
    for (int i = 0; i < module->NumberOfSamples; ++i)
        samples[i] = static_cast<uint8_t>(i);

    services.messageAnswers = {MessageAnswer::Yes};
    chooseRate("24 Msps");
    EXPECT_EQ(services.messages.last().left(60), "Would you like your current waveform converted to maintain s");
    EXPECT_EQ(module->RateCode, 247);
    EXPECT_EQ(stored("Rate"), " 247");
    EXPECT_EQ((std::vector<uint8_t>(samples, samples + 6)), (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));

    services.messageAnswers = {MessageAnswer::No};
    chooseRate("16 Msps");
    EXPECT_EQ(module->RateCode, 167);
    EXPECT_EQ(stored("Rate"), " 167");
    EXPECT_EQ((std::vector<uint8_t>(samples, samples + 6)), (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));

    // The same rate again asks nothing.
    const int asked = services.messages.size();
    chooseRate("16 Msps");
    EXPECT_EQ(services.messages.size(), asked);
}

TEST_F(SignalGenerator, SizeListDiscardsTheWaveformAndStoresTheSize)
{
    form->Load();
    module->LogicBuffer[5] = 0;
    chooseSize(2);
    EXPECT_EQ(module->NumberOfSamples, 3014656);
    EXPECT_EQ(stored("NumberOfSamples"), " 3014656");
    EXPECT_EQ(module->LogicBuffer[5], 0xFF);
    EXPECT_EQ(module->ScreenStart, -301466); // Zoom All
}

TEST_F(SignalGenerator, DemoGenerationReplacesTheWaveformAndEndsAfterOnePoll)
{
    form->Load();
    const std::vector<uint8_t> before(module->LogicBuffer, module->LogicBuffer + 4096);
    form->Command1->click();
    EXPECT_EQ(form->Command1->text(), "Stop");
    EXPECT_EQ(form->Status->text(), "Waiting for Trigger");
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_NE(std::vector<uint8_t>(module->LogicBuffer, module->LogicBuffer + 4096), before);

    module->Timer1Timer();
    EXPECT_FALSE(module->Generating);
    EXPECT_FALSE(form->Timer1.isActive());
    EXPECT_EQ(form->Command1->text(), "Generate");
    EXPECT_EQ(form->Status->text(), "Stopped");
    EXPECT_EQ(module->StatusTexts, (std::array<QString, 7>{"0", "0", "255", "0", "1048576", "0", "100"}));
    const QImage &bar = form->Progress->image();
    EXPECT_EQ(bar.pixelColor(bar.width() - 1, bar.height() - 1), QColor(0, 0, 255));
    EXPECT_TRUE(module->DataValid);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(SignalGenerator, StartConditionAndClockEdgeMakeTheFlagsByte)
{
    form->Load();
    for (int click = 0; click < 2; ++click)
        form->TrigSetting[0]->click();
    EXPECT_EQ(module->GenerateTrigger, 2);
    EXPECT_EQ(form->TrigSetting[0]->icon().cacheKey(), form->Fall.cacheKey());
    form->CLKFall->click();
    EXPECT_EQ(module->GenerateTrigger, 0x02);
    form->CLKRise->click();
    EXPECT_EQ(module->GenerateTrigger, 0x82);
    for (int click = 0; click < 3; ++click)
        form->TrigSetting[0]->click();
    EXPECT_EQ(module->GenerateTrigger, 0x80);
    EXPECT_EQ(form->TrigSetting[0]->icon().cacheKey(), form->DontCare.cacheKey());
}
