// The USB decoder window end to end: the simulated pod's `usb` scene captured
// at 24 Msps, decoded from the View menu's window at both speeds, and the
// library's USBDecode on the same buffer.
#include "captureview.h"
#include "decoderframe.h"
#include "decoderwindows.h"
#include "form1.h"
#include "timetext.h"
#include "usb_literal.h"
#include "usbwindow.h"
#include "windowtest.h"
#include "wjmodule.h"

#include "podsim/capture.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace quelb;

// Counts each RefreshDisplay call and still runs the base redraw, so a test can check that one
// decode redraws the main window exactly once.
class CountingModule : public instrument::WJModule {
public:
    using WJModule::WJModule;
    void RefreshDisplay() override
    {
        ++redraws;
        WJModule::RefreshDisplay();
    }
    int redraws = 0;
};

// Reads a file from the working directory as raw bytes. A missing or unopenable file gives an
// empty string, so the comparison that follows fails instead of throwing.
std::string fileText(const char *name)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

class UsbWindow : public toolkit::WindowTest {
protected:
    // The scene and the capture model go in before the module exists. The capture model streams
    // samples as fast as they are read, so a capture needs no real-time pacing. The rate settings
    // are stored before the module is built and the window loaded.
    void SetUp() override
    {
        WindowTest::SetUp();
        podsim::install(podsim::loadScene("usb"));
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
        QSettings("quelb", "quelbqvla").setValue("Startup/Rate", " 247");
        QSettings("quelb", "quelbqvla").setValue("Startup/MaxRate", " 247");
        module = std::make_unique<CountingModule>(services, "quelbqvla");
        form = std::make_unique<instrument::Form1>(*module);
        form->Load();
    }
    // Teardown runs in reverse order: the form, which was built on the module, goes first. The
    // capture model is reset and the simulator uninstalled so the next test starts from a fresh
    // bus.
    void TearDown() override
    {
        form.reset();
        module.reset();
        podsim::setCaptureModel({});
        podsim::uninstall();
        WindowTest::TearDown();
    }

    // One capture of the whole buffer, no trigger.
    void capture()
    {
        auto &run = form->Parts().Run();
        run.Command1Click();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The test drives the poll itself through Timer1Timer and sleeps 10 ms only while the
        // capture still runs. The 60 s deadline ends a stuck capture, and the assertion then fails
        // the test; it returns only from this helper.
        while (run.Capturing() && std::chrono::steady_clock::now() < deadline) {
            run.Timer1Timer();
            if (run.Capturing())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(run.Capturing());
    }

    // Copies exactly NumberOfSamples bytes from the module's logic buffer.
    std::vector<uint8_t> buffer() const
    {
        return {module->LogicBuffer, module->LogicBuffer + module->NumberOfSamples};
    }

    // Builds the expected window output over samples 0 to NumberOfSamples - 1 at 24e6 samples per
    // second. Times are formatted through display::FormatTime with the module's rate code, so the
    // stamps match the window's own.
    usbliteral::WindowRun literal(int dp, int dm, bool full, double filter, bool sof) const
    {
        return usbliteral::window(buffer(), 0, module->NumberOfSamples - 1, dp, dm, full, 24e6, filter, sof,
                                  [this](int64_t s) {
                                      return display::FormatTime(*module, module->RateCode, static_cast<int32_t>(s));
                                  });
    }

    std::unique_ptr<CountingModule> module;
    std::unique_ptr<instrument::Form1> form;
};

TEST_F(UsbWindow, OpensFromTheViewMenuWithItsDefaults)
{
    decoders::installDecoderWindows(*form, *module);
    form->USBDecode->trigger();
    // The menu action opens the window that installDecoderWindows registered. The checks are its
    // defaults: eight channel entries named like the main window's signal labels, D+ on channel 0,
    // D- on channel 1, full speed, SOF ticked and an empty address field.
    auto *usb = qobject_cast<decoders::USB *>(form->USB->window());
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->windowTitle(), " USB Decoder");
    EXPECT_EQ(usb->Status->text(), "Ready");
    EXPECT_EQ(usb->DPlus->count(), 8);
    EXPECT_EQ(usb->DPlus->itemText(3), form->SignalLabel[3]->text());
    EXPECT_EQ(usb->DPlus->currentIndex(), 0);
    EXPECT_EQ(usb->DMinus->currentIndex(), 1);
    EXPECT_TRUE(usb->FS->isChecked());
    EXPECT_TRUE(usb->SOF->isChecked());
    EXPECT_EQ(usb->Addr->text(), "");
}

// Left alone, the window keeps its size; widened by the user, the text box
// widens with it and the window then stays as the user left it.
TEST_F(UsbWindow, KeepsItsSizeAndItsTextBoxFollowsTheWidth)
{
    decoders::installDecoderWindows(*form, *module);
    form->USBDecode->trigger();
    auto *usb = qobject_cast<decoders::USB *>(form->USB->window());
    ASSERT_NE(usb, nullptr);
    // Runs 300 rounds of event processing before reading the size, so any deferred layout or
    // resize has already taken effect.
    const auto settledSize = [usb] {
        for (int turn = 0; turn < 300; ++turn)
            QCoreApplication::processEvents();
        return usb->size();
    };
    const QSize shown = usb->size();
    EXPECT_EQ(settledSize(), shown);
    const int textWidth = usb->Text1->width();
    // Widening the window by 120 pixels must widen the text box by the same 120 pixels and leave
    // the window at the new size.
    usb->resize(shown.width() + 120, shown.height());
    EXPECT_EQ(settledSize(), QSize(shown.width() + 120, shown.height()));
    EXPECT_EQ(usb->Text1->width(), textWidth + 120);
}

TEST_F(UsbWindow, DecodesTheCapturedSceneAtBothSpeeds)
{
    module->RateCode = 247;
    capture();
    // A message box raised during the capture would make every later expectation meaningless, so
    // the test stops here.
    ASSERT_TRUE(services.messages.isEmpty()) << services.messages.join("|").toStdString();
    module->CursorX = 0;
    module->CursorO = 123;
    decoders::USB usb(*module, form.get());
    struct Case {
        int dp, dm;
        bool full;
        const char *filter;
        bool sof;
        const char *addressLine;
    };
    // Channels 0/1 are decoded at full speed and channels 2/3 at low speed, each with no filter
    // and with address 5. SOF is off only in the full-speed filtered case.
    const Case cases[] = {
        {0, 1, true, "", true, "Showing all address"},
        {0, 1, true, "5", false, "Showing only device address  5"},
        {2, 3, false, "", true, "Showing all address"},
        {2, 3, false, "5", true, "Showing only device address  5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dp << (c.full ? " full " : " low ") << c.filter << " " << c.sof);
        usb.DPlus->setCurrentIndex(c.dp);
        usb.DMinus->setCurrentIndex(c.dm);
        (c.full ? usb.FS : usb.LS)->setChecked(true);
        usb.Addr->setText(c.filter);
        usb.SOF->setChecked(c.sof);
        // The redraw count and ScreenStart are taken just before the click. One decode must add
        // exactly one redraw and leave the view's start unchanged.
        const int redraws = module->redraws;
        const int32_t screenStart = module->ScreenStart;
        usb.Command1->click();
        const std::string file = fileText("temp.fil");
        // Any non-empty filter text here is "5", so the expected run filters on address 5;
        // otherwise it passes 0, which means no filter.
        const auto expected = literal(c.dp, c.dm, c.full, c.filter[0] ? 5 : 0, c.sof);
        EXPECT_EQ(file, expected.file);
        // Full speed with SOF ticked must show an SOF line. Every other case must show an IN
        // packet to address 5.
        EXPECT_NE(file.find(c.full && c.sof ? "SOF   " : "IN     Add: 5"), std::string::npos);
        const QString header = QString("Decoding USB serial bus transactions between the X1 and X2 cursors.\n") +
                               c.addressLine + "\nPlease wait...\n";
        // At or below 30999 bytes the text box holds the header plus the file passed through
        // boxText. A larger file leaves only the notice that it opens in a new window.
        if (file.size() <= 30999)
            EXPECT_EQ(usb.Text1->toPlainText(), header + decoders::boxText(file));
        else
            EXPECT_EQ(usb.Text1->toPlainText(),
                      "The decoded data is too large for this window and will open in a new window.");
        EXPECT_EQ(usb.Status->text(), "Complete");
        EXPECT_EQ(module->redraws, redraws + 1);
        EXPECT_EQ(module->ScreenStart, screenStart) << "the view is left where it was";
    }

    // The library's decoder on the same buffer.
    const auto samples = buffer();
    std::vector<uint8_t> out(100000);
    // The library entry point gets the same buffer, a 100000-byte record area and the whole sample
    // range. Its return count, its usb.txt file and its records are all compared with
    // usbliteral::library given the same arguments.
    const int32_t n = USBDecode(samples.data(), static_cast<int32_t>(samples.size()), 999, 999, out.data(),
                                static_cast<int32_t>(out.size()), 0, static_cast<int32_t>(samples.size()) - 1, 0, 1,
                                1, 247, 1);
    const auto expected = usbliteral::library(samples, 999, 999, static_cast<int32_t>(out.size()), 0,
                                              static_cast<int32_t>(samples.size()) - 1, 0, 1, 1, 247, 1);
    EXPECT_EQ(fileText("usb.txt"), expected.file);
    ASSERT_EQ(n, expected.returned);
    EXPECT_GT(n, 0);
    // Only the first expected.records.size() bytes of out are compared; the rest of the record
    // area is not checked.
    EXPECT_TRUE(std::equal(expected.records.begin(), expected.records.end(), out.begin()));
}

TEST_F(UsbWindow, DemoModeAppendsTheCannedLines)
{
    // In demo mode nothing is captured, and the canned text is appended after the existing
    // "before\n". Its file starts with the CRLF-ended header and has 14 line ends.
    module->DemoMode = true;
    decoders::USB usb(*module, form.get());
    usb.Text1->setPlainText("before\n");
    usb.Command1->click();
    const std::string demo = fileText("temp.fil");
    EXPECT_TRUE(demo.starts_with("Decoding USB serial bus transactions between the X1 and X2 cursors.\r\n"));
    EXPECT_EQ(std::count(demo.begin(), demo.end(), '\n'), 14);
    EXPECT_EQ(usb.Text1->toPlainText(), "before\n" + decoders::boxText(demo));
    EXPECT_EQ(usb.Status->text(), "Complete");
}

TEST_F(UsbWindow, RefusesAnUnknownRateCode)
{
    // The window's Decode checks the rate before it opens any output. An unknown code therefore
    // raises one message, leaves the status at "Ready" and writes no temp.fil.
    module->RateCode = 99;
    decoders::USB usb(*module, form.get());
    usb.Command1->click();
    EXPECT_EQ(services.messages.size(), 1);
    EXPECT_EQ(usb.Status->text(), "Ready");
    EXPECT_FALSE(QFile::exists("temp.fil"));
}

} // namespace
